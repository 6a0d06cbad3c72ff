// Debuggee of the variable-path tests, built with libc++ and with libstdc++, each as
// written and with CALL_OPERATORS defined. As written, it fills its containers with
// push_back and insert, reads them with range-for and dereferences its smart
// pointers with * only, so it has no operator[] or operator-> of theirs that an
// expression could call; with CALL_OPERATORS it calls them all. The tests stop in
// Show, so that the values live in its caller's frame, and at the deepest call of
// Recurse, whose every level has a struct local of its own; they find the lines by
// the marker comments.
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct Item {
    int price;
    std::string name;
};

struct Label {
    std::string label;
    int weight;
};

struct Shelf {
    Item front;
    std::vector<Item> stock;
};

struct Here {
    int level;
    int twice;
};

long Show(long total)
{
    return total % 1000;  // BREAK paths
}

int Recurse(int level)
{
    Here here = {level, level * 2};
    if (level == 0) {
        return here.twice;  // BREAK deepest
    }
    return Recurse(level - 1) + here.twice;
}

long Inspect()
{
    std::vector<Item> items;
    for (int at = 0; at < 4; ++at) {
        items.push_back({10 * (at + 1), "item" + std::to_string(at)});
    }
    auto best = std::make_unique<Item>(Item{99, "best"});
    std::vector<std::pair<int, std::string>> vp;
    vp.push_back({1, "one"});
    vp.push_back({2, "two"});
    std::vector<Item*> pointers;
    pointers.push_back(&items.front());
    pointers.push_back(&items.back());
    std::vector<std::string> vs;
    vs.push_back("zero");
    vs.push_back("one");
    vs.push_back("two");
    std::vector<bool> vb;
    vb.push_back(true);
    vb.push_back(false);
    vb.push_back(true);
    std::deque<int> dq;
    dq.push_back(5);
    dq.push_back(6);
    dq.push_back(7);
    std::list<int> numbers;
    numbers.push_back(11);
    numbers.push_back(12);
    std::map<int, int> counts;
    counts.insert({1, 10});
    counts.insert({2, 20});
    std::set<int> keys;
    keys.insert(3);
    keys.insert(4);
    auto sp = std::make_shared<Label>(Label{"tag", 3});
    auto up = std::make_unique<Label>(Label{"box", 4});
    Shelf shelf;
    shelf.front = {1, "front"};
    shelf.stock.push_back({2, "left"});
    shelf.stock.push_back({3, "right"});
    Item array[2] = {{7, "seven"}, {8, "eight"}};
    Item& last = items.back();
    const Item* cheapest = &items.front();
    long total = (*best).price + (*sp).weight + (*up).weight + last.price + cheapest->price + array[1].price;
    for (const Item& item : items) {
        total += item.price;
    }
    for (const auto& [number, text] : vp) {
        total += number + static_cast<long>(text.size());
    }
    for (const Item* pointer : pointers) {
        total += pointer->price;
    }
    for (const std::string& text : vs) {
        total += static_cast<long>(text.size());
    }
    for (bool bit : vb) {
        total += bit ? 1 : 0;
    }
    for (int number : dq) {
        total += number;
    }
    for (int number : numbers) {
        total += number;
    }
    for (const auto& [key, count] : counts) {
        total += key + count;
    }
    for (int key : keys) {
        total += key;
    }
    for (const Item& item : shelf.stock) {
        total += item.price;
    }
#ifdef CALL_OPERATORS
    total += items[2].price + best->price + vp[1].first + pointers[1]->price + static_cast<long>(vs[2].size()) +
        (vb[2] ? 1 : 0) + dq[1] + sp->weight + up->weight + shelf.stock[1].price + counts[1];
#endif
    return Show(total) + Recurse(2);
}

int main()
{
    return Inspect() >= 0 ? 0 : 1;
}
