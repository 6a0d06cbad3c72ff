// The election of the first instance among processes that start at the same
// moment. Forked processes run the launcher's election without a JVM, so that many
// rounds fit in a few seconds; the end-to-end tests run it in real launchers.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Launcher.h"
#include "NamedObjects.h"
#include "TestSupport.h"

namespace {

using namespace KestrelTest;

constexpr int kStartsAtOnce = 8;

// Forked processes that run one election per round: all of them start it when the
// round begins and keep what it opened until every one has decided, then close it.
class Electors {
public:
    Electors()
    {
        if (pipe(go_) != 0 || pipe(done_) != 0 || pipe(reports_) != 0) {
            return;
        }
        for (int i = 0; i < kStartsAtOnce; ++i) {
            const pid_t child = fork();
            if (child == 0) {
                Serve();
            }
            children_.push_back(child);
        }
        close(go_[0]);
        close(done_[0]);
        close(reports_[1]);
    }

    ~Electors()
    {
        close(go_[1]);  // ends their loops
        close(done_[1]);
        close(reports_[0]);
        for (const pid_t child : children_) {
            waitpid(child, nullptr, 0);
        }
    }

    // One letter per process, sorted: "F" for a first instance, "L" for a later start.
    std::string Round()
    {
        Release(go_[1]);
        std::string outcomes = Collect();
        Release(done_[1]);
        Collect();  // every one has closed its objects
        std::sort(outcomes.begin(), outcomes.end());
        return outcomes;
    }

private:
    [[noreturn]] void Serve()
    {
        close(go_[1]);
        close(done_[1]);
        close(reports_[0]);
        char byte;
        while (read(go_[0], &byte, 1) == 1) {
            const char outcome = Kestrel::ElectFirstInstance() ? 'F' : 'L';
            if (write(reports_[1], &outcome, 1) != 1 || read(done_[0], &byte, 1) != 1) {
                break;
            }
            Kestrel::Platform::CloseNamedObject(Kestrel::instanceEvent);
            Kestrel::Platform::CloseNamedObject(Kestrel::instanceMapping);
            if (write(reports_[1], "c", 1) != 1) {
                break;
            }
        }
        _exit(0);
    }

    // Wakes every process at once: one byte each.
    void Release(int end) { (void)!write(end, std::string(children_.size(), 'x').data(), children_.size()); }

    std::string Collect()
    {
        std::string bytes;
        char byte;
        while (bytes.size() < children_.size() && read(reports_[0], &byte, 1) == 1) {
            bytes += byte;
        }
        return bytes;
    }

    int go_[2] = {-1, -1};
    int done_[2] = {-1, -1};
    int reports_[2] = {-1, -1};
    std::vector<pid_t> children_;
};

TEST(InstanceElectionTest, ExactlyOneOfManyStartsAtOnceIsTheFirstInstance)
{
    // Where looking for the instance and making it are two steps, about one round in
    // a hundred elects two first instances: 1000 rounds find that with near
    // certainty, in a few seconds.
    constexpr int kRounds = 1000;
    TempDir temp;
    ASSERT_EQ(mkdir((temp / "run").c_str(), 0700), 0);
    ScopedEnvironment env;
    env.Set("XDG_RUNTIME_DIR", temp / "run");
    ScopedModulePath modulePath(temp / "ide/bin/brindlestudio64");

    Electors electors;
    const std::string expected = "F" + std::string(kStartsAtOnce - 1, 'L');
    int wrongRounds = 0;
    for (int round = 0; round < kRounds; ++round) {
        const std::string outcomes = electors.Round();
        if (outcomes != expected) {
            ++wrongRounds;
            ADD_FAILURE() << "round " << round << ": " << outcomes;
        }
    }
    EXPECT_EQ(wrongRounds, 0);
}

}  // namespace
