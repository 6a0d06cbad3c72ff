#pragma once

#include <lldb/API/LLDB.h>

namespace Dap::Test {

// A format or summary of a type in LLDB's default category for the life of this
// object: that category serves every debugger of the process, and the tests that
// run after one that left it there would see their values formatted by it.
class DefaultCategoryEntry {
public:
    DefaultCategoryEntry(lldb::SBDebugger debugger, const char* typeName, lldb::SBTypeFormat format)
        : category(debugger.GetDefaultCategory()), type(typeName)
    {
        category.AddTypeFormat(type, format);
    }

    DefaultCategoryEntry(lldb::SBDebugger debugger, const char* typeName, lldb::SBTypeSummary summary)
        : category(debugger.GetDefaultCategory()), type(typeName)
    {
        category.AddTypeSummary(type, summary);
    }

    ~DefaultCategoryEntry()
    {
        category.DeleteTypeFormat(type);
        category.DeleteTypeSummary(type);
    }

    DefaultCategoryEntry(const DefaultCategoryEntry&) = delete;
    DefaultCategoryEntry& operator=(const DefaultCategoryEntry&) = delete;

private:
    lldb::SBTypeCategory category;
    lldb::SBTypeNameSpecifier type;
};

}  // namespace Dap::Test
