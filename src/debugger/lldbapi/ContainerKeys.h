#pragma once

#include <lldb/API/LLDB.h>

#include <string>

#include "debugger/lldbapi/VariableReferenceStore.h"

namespace Dap {

// The role of the children of a container of nodes (a tree or a hash table) in its
// keys: a set's and a multiset's elements are their keys, a map's and a multimap's
// hold them in their member "first"; NONE for any other value (a list, a bitset).
KeyRole ContainerKeyRole(lldb::SBValue container);

// The role of the child called name of a value whose role is parent.
KeyRole ChildKeyRole(KeyRole parent, const std::string& name);

// Whether the child called name of a value whose role is parent is a key or lies in
// one: changing it in place would break the container, which keeps its element
// where the key files it.
bool IsKey(KeyRole parent, const std::string& name);

}  // namespace Dap
