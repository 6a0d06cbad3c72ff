// 100 MB through murlin's command pipe as the IDE's Java side moves it (a client's
// nativeWrite to a server's nativeRead, through arrays of 64 KB and 1 MB), next to
// the same copy over a plain Unix-domain socket pair in C; and the client's empty
// poll. Goal: the bridge within 1.5 times the C copy's time for both sizes.
// The JVM runs in this process; murlin's log lines go to /dev/null meanwhile.
#include <benchmark/benchmark.h>

#include <jni.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr long TOTAL = 100L * 1000 * 1000;
constexpr int EMPTY_POLLS = 10000;

// The process's JVM with murlin and the benchmark's Java classes; null when it cannot start.
JNIEnv* Jvm()
{
    static JNIEnv* env = [] {
        std::string classPath = "-Djava.class.path=" BENCH_MURLIN_CLASSES;
        std::string libraryPath = "-Djava.library.path=" BENCH_MURLIN_LIBRARY_DIR;
        JavaVMOption options[] = {{classPath.data(), nullptr}, {libraryPath.data(), nullptr}};
        JavaVMInitArgs arguments{JNI_VERSION_1_8, 2, options, JNI_FALSE};
        JavaVM* vm = nullptr;
        JNIEnv* created = nullptr;
        return JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&created), &arguments) == JNI_OK ? created : nullptr;
    }();
    return env;
}

// Sends what the process writes on standard output to /dev/null while it lives.
class QuietOutput {
public:
    QuietOutput()
    {
        std::cout.flush();
        std::fflush(stdout);
        std::FILE* null = std::fopen("/dev/null", "w");
        dup2(fileno(null), 1);
        std::fclose(null);
    }
    QuietOutput(const QuietOutput&) = delete;
    QuietOutput& operator=(const QuietOutput&) = delete;
    ~QuietOutput()
    {
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }

private:
    int saved = dup(1);
};

// Runs the static method `method`(name, id, arraySize, count) of murlinbench.BridgeCopy
// once per iteration on a socket file of its own; false after a Java failure.
bool RunJava(benchmark::State& state, const char* method, jlong count)
{
    JNIEnv* env = Jvm();
    if (env == nullptr) {
        state.SkipWithError("the JVM did not start");
        return false;
    }
    jclass bridge = env->FindClass("murlinbench/BridgeCopy");
    jmethodID run = bridge != nullptr ? env->GetStaticMethodID(bridge, method, "(Ljava/lang/String;IIJ)J") : nullptr;
    if (run == nullptr) {
        env->ExceptionDescribe();
        state.SkipWithError("murlinbench.BridgeCopy is missing");
        return false;
    }
    std::string name = "murlinbench" + std::to_string(getpid());
    jstring javaName = env->NewStringUTF(name.c_str());
    auto arraySize = static_cast<jint>(state.range(0));
    QuietOutput quiet;
    int id = 0;
    for (auto _ : state) {
        ++id;
        jlong moved = env->CallStaticLongMethod(bridge, run, javaName, id, arraySize, count);
        unlink(("/tmp/" + name + "_" + std::to_string(id) + "_commandPipe").c_str());
        if (env->ExceptionCheck()) {
            env->ExceptionDescribe();
            state.SkipWithError("the Java side failed");
            return false;
        }
        benchmark::DoNotOptimize(moved);
    }
    return true;
}

void BM_UnixSocketCopyInC(benchmark::State& state)
{
    auto size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) {
            state.SkipWithError("socketpair failed");
            return;
        }
        std::thread writer([&] {
            std::vector<char> data(size);
            for (long sent = 0, n; sent < TOTAL; sent += n) {
                n = send(ends[0], data.data(), std::min<long>(size, TOTAL - sent), 0);
                if (n <= 0) {
                    break;
                }
            }
        });
        std::vector<char> buffer(size);
        long received = 0;
        for (long n; received < TOTAL && (n = recv(ends[1], buffer.data(), size, 0)) > 0;) {
            received += n;
        }
        writer.join();
        close(ends[0]);
        close(ends[1]);
        benchmark::DoNotOptimize(received);
    }
    state.SetBytesProcessed(state.iterations() * TOTAL);
}

void BM_BridgeClientToServer(benchmark::State& state)
{
    if (RunJava(state, "clientToServer", TOTAL)) {
        state.SetBytesProcessed(state.iterations() * TOTAL);
    }
}

void BM_BridgeClientEmptyPoll(benchmark::State& state)
{
    if (RunJava(state, "emptyPolls", EMPTY_POLLS)) {
        state.SetItemsProcessed(state.iterations() * EMPTY_POLLS);
    }
}

}  // namespace

BENCHMARK(BM_UnixSocketCopyInC)->Arg(64 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BridgeClientToServer)->Arg(64 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BridgeClientEmptyPoll)->Arg(64 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond)->UseRealTime();
