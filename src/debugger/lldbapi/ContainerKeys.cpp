/*
 * Marks which children of a node-based container are keys, which must not be changed in place.
 * ContainerKeyRole gives the container its role from its class template's name, and ChildKeyRole
 * carries that role down one level per call: a set's children stay keys at every depth, and a
 * map's elements pass on FIRST so that only their "first" is a key.
 */
#include "debugger/lldbapi/ContainerKeys.h"

#include "debugger/lldbapi/NodeChain.h"
#include "debugger/lldbapi/OrderedTree.h"
#include "debugger/lldbapi/RawMembers.h"

namespace Dap {
namespace {

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The name of the class template of a value's type (or of what it points or refers
// to), such as "std::__1::unordered_multiset".
std::string TemplateName(lldb::SBValue value)
{
    const char* name = ObjectType(value).GetCanonicalType().GetName();
    const std::string full = name != nullptr ? name : "";
    // Cuts off the template arguments, so "std::map<int, int>" gives "std::map".
    return full.substr(0, full.find('<'));
}

}  // namespace

KeyRole ContainerKeyRole(lldb::SBValue container)
{
    if (!container.IsSynthetic() || (!OrderedTree::IsTree(container) && !NodeChain::Read(container))) {
        return KeyRole::NONE;
    }
    const std::string name = TemplateName(container);
    if (EndsWith(name, "set")) {
        return KeyRole::CHILDREN;
    }
    return EndsWith(name, "map") ? KeyRole::ELEMENTS : KeyRole::NONE;
}

KeyRole ChildKeyRole(KeyRole parent, const std::string& name)
{
    switch (parent) {
        case KeyRole::CHILDREN:
            return KeyRole::CHILDREN;
        case KeyRole::ELEMENTS:
            return KeyRole::FIRST;
        case KeyRole::FIRST:
            return name == "first" ? KeyRole::CHILDREN : KeyRole::NONE;
        default:
            return KeyRole::NONE;
    }
}

bool IsKey(KeyRole parent, const std::string& name)
{
    return ChildKeyRole(parent, name) == KeyRole::CHILDREN;
}

}  // namespace Dap
