/*
 * Estimates the bytes an inspection answer holds. The HeapOf overloads add up the heap use of
 * strings, optionals, vectors and the protocol structs those answers contain, recursing member by
 * member. FootprintAs tries a dynamic_cast to one answer type and adds that type's size to the
 * heap of its list. AnswerFootprint tries four kinds in turn and falls back to the base Response
 * size.
 */
#include "debugger/AnswerFootprint.h"

#include <any>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "protocol/InspectionResponses.h"

namespace Dap {
namespace {

// What malloc adds to each block it hands out, about.
constexpr size_t BLOCK_OVERHEAD = 16;

// What a value holds on the heap beyond its own object. Every overload is declared
// before any is defined, so that each finds the others; the client's opaque data
// matches only itself, since anything converts to std::any.
size_t HeapOf(const std::string& text);
template <typename T>
    requires std::is_same_v<T, std::any>
size_t HeapOf(const T&);
// Numbers and enums live inside their owner's object, so they add nothing on the heap.
template <typename T>
    requires std::is_arithmetic_v<T> || std::is_enum_v<T>
size_t HeapOf(const T&);
template <typename T>
size_t HeapOf(const std::optional<T>& value);
template <typename T>
size_t HeapOf(const std::vector<T>& items);
size_t HeapOf(const Protocol::Checksum& checksum);
size_t HeapOf(const Protocol::Source& source);
size_t HeapOf(const Protocol::Thread& thread);
size_t HeapOf(const Protocol::StackFrame& frame);
size_t HeapOf(const Protocol::Scope& scope);
size_t HeapOf(const Protocol::VariablePresentationHint& hint);
size_t HeapOf(const Protocol::Variable& variable);

template <typename T>
    requires std::is_arithmetic_v<T> || std::is_enum_v<T>
size_t HeapOf(const T&)
{
    return 0;
}

// The client's own data: answers built by the adapter carry none.
template <typename T>
    requires std::is_same_v<T, std::any>
size_t HeapOf(const T&)
{
    return 0;
}

template <typename T>
size_t HeapOf(const std::optional<T>& value)
{
    // An empty optional owns nothing; a filled one costs what its value owns.
    return value ? HeapOf(*value) : 0;
}

template <typename T>
size_t HeapOf(const std::vector<T>& items)
{
    // A vector with capacity 0 has no block. Otherwise every slot counts, used or not: a list of 3
    // threads with capacity 4 costs 4 * sizeof(Thread) + 16, plus the heap of each of the 3 items.
    size_t bytes = items.capacity() == 0 ? 0 : items.capacity() * sizeof(T) + BLOCK_OVERHEAD;
    for (const T& item : items) {
        bytes += HeapOf(item);
    }
    return bytes;
}

template <typename... Members>
size_t HeapOfAll(const Members&... members)
{
    // A unary fold over +; every caller passes at least one member, so the pack is never empty.
    return (HeapOf(members) + ...);
}

size_t HeapOf(const std::string& text)
{
    // An empty string's capacity is its inline buffer size, computed once. A text with more
    // capacity than that is on the heap and costs capacity, plus its terminating null, plus the
    // block overhead. With an inline capacity of 15, a capacity of 40 counts 40 + 1 + 16 = 57.
    static const size_t inlineCapacity = std::string().capacity();
    return text.capacity() > inlineCapacity ? text.capacity() + 1 + BLOCK_OVERHEAD : 0;
}

size_t HeapOf(const Protocol::Checksum& checksum)
{
    return HeapOf(checksum.checksum);
}

size_t HeapOf(const Protocol::Source& source)
{
    return HeapOfAll(source.name, source.path, source.origin, source.sources, source.adapterData, source.checksums);
}

size_t HeapOf(const Protocol::Thread& thread)
{
    return HeapOf(thread.name);
}

size_t HeapOf(const Protocol::StackFrame& frame)
{
    return HeapOfAll(frame.name, frame.source, frame.instructionPointerReference);
}

size_t HeapOf(const Protocol::Scope& scope)
{
    return HeapOfAll(scope.name, scope.presentationHint);
}

size_t HeapOf(const Protocol::VariablePresentationHint& hint)
{
    return HeapOf(hint.attributes);
}

size_t HeapOf(const Protocol::Variable& variable)
{
    return HeapOfAll(variable.name, variable.value, variable.type, variable.presentationHint, variable.evaluateName,
        variable.memoryReference, variable.declaredSource, variable.memoryAddress);
}

// The answer's object and its list, when it is of that kind.
template <typename Answer, auto List>
std::optional<size_t> FootprintAs(const Protocol::Response& response)
{
    const auto* answer = dynamic_cast<const Answer*>(&response);
    // A failed cast means the answer is another kind, and nullopt tells the caller to try the next
    // one.
    if (answer == nullptr) {
        return std::nullopt;
    }
    return sizeof(Answer) + HeapOf(answer->*List);
}

}  // namespace

size_t AnswerFootprint(const Protocol::Response& response)
{
    using Protocol::ScopesResponse;
    using Protocol::StackTraceResponse;
    using Protocol::ThreadsResponse;
    using Protocol::VariablesResponse;
    // The first kind whose cast succeeds decides the result; the four types are distinct, so at
    // most one can match.
    static constexpr std::optional<size_t> (*KINDS[])(const Protocol::Response&) = {
        FootprintAs<ThreadsResponse, &ThreadsResponse::threads>,
        FootprintAs<StackTraceResponse, &StackTraceResponse::stackFrames>,
        FootprintAs<ScopesResponse, &ScopesResponse::scopes>,
        FootprintAs<VariablesResponse, &VariablesResponse::variables>,
    };
    // One block for the answer object itself, plus its command and message texts, is common to
    // every kind.
    const size_t common = BLOCK_OVERHEAD + HeapOfAll(response.command, response.message);
    for (auto footprintAs : KINDS) {
        if (std::optional<size_t> bytes = footprintAs(response)) {
            return common + *bytes;
        }
    }
    // Any other response counts only as a base Response object.
    return common + sizeof(Protocol::Response);
}

}  // namespace Dap
