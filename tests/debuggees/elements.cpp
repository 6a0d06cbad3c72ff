// Debuggee of the element-type tests, built with libc++ and with libstdc++: for each
// kind of element a client meets (pointers, pointers to pointers, C strings, member
// and function pointers, pointers to structs, enums, wrapped references, arrays) two
// locals that hold the program's values, and lists, forward lists, maps and hash
// maps (keyed 0 and 1) of those two values, and sets and hash sets where the type
// can be a key. The tests stop in Show, so that everything lives in its caller's
// frame, and find the line by the marker comment.
#include <forward_list>
#include <functional>
#include <list>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

struct Foo {
    int a;
    int b;
    int Add(int x) const { return a + x; }
    int Times(int x) const { return b * x; }
};

enum Color { RED, GREEN, BLUE };
enum class Shade : short { LIGHT = 1, DARK = 7 };

int Twice(int x)
{
    return 2 * x;
}

int Thrice(int x)
{
    return 3 * x;
}

using Function = int (*)(int);
using Member = int Foo::*;
using Method = int (Foo::*)(int) const;
using Wrapped = std::reference_wrapper<long>;

int Show(long total)
{
    return static_cast<int>(total % 1000);  // BREAK elements
}

// The two values name0 and name1 of type T, and the containers of them.
#define ELEMENTS(T, name, first, second)                                          \
    T name##0 = first;                                                            \
    T name##1 = second;                                                           \
    std::list<T> name##List{name##0, name##1};                                    \
    std::forward_list<T> name##Forward{name##0, name##1};                         \
    std::map<int, T> name##Map{{0, name##0}, {1, name##1}};                       \
    std::unordered_map<int, T> name##Hash{{0, name##0}, {1, name##1}};            \
    total += static_cast<long>(name##List.size() + name##Map.size() + name##Hash.size())

// Sets and hash sets of the two values, for the types that can be keys.
#define KEYS(T, name)                                       \
    std::set<T> name##Set{name##0, name##1};                \
    std::unordered_set<T> name##HashSet{name##0, name##1};  \
    total += static_cast<long>(name##Set.size() + name##HashSet.size())

long Inspect()
{
    long total = 0;
    long a = 1;
    long b = 2;
    long* pa = &a;
    long* pb = &b;
    Foo foo = {3, 4};
    ELEMENTS(long*, pointer, &a, &b);
    KEYS(long*, pointer);
    ELEMENTS(long**, pointerToPointer, &pa, &pb);
    KEYS(long**, pointerToPointer);
    ELEMENTS(const char*, text, "hi", "yo");
    KEYS(const char*, text);
    ELEMENTS(Foo*, structPointer, &foo, nullptr);
    KEYS(Foo*, structPointer);
    ELEMENTS(Function, function, &Twice, &Thrice);
    KEYS(Function, function);
    ELEMENTS(Member, member, &Foo::a, &Foo::b);
    ELEMENTS(Method, method, &Foo::Add, &Foo::Times);
    ELEMENTS(Color, color, RED, BLUE);
    KEYS(Color, color);
    ELEMENTS(Shade, shade, Shade::LIGHT, Shade::DARK);
    KEYS(Shade, shade);
    ELEMENTS(Wrapped, wrapped, a, b);
    // Arrays are elements of maps only: no library can make a list of them.
    int array0[2] = {5, 6};
    int array1[2] = {7, 8};
    std::map<int, int[2]> arrayMap;
    std::unordered_map<int, int[2]> arrayHash;
    for (int index = 0; index < 2; ++index) {
        arrayMap[0][index] = arrayHash[0][index] = array0[index];
        arrayMap[1][index] = arrayHash[1][index] = array1[index];
    }
    total += static_cast<long>(arrayMap.size() + arrayHash.size()) + *pa + *pb + foo.a;
    Show(total);
    return total;
}

int main()
{
    return Inspect() > 0 ? 0 : 1;
}
