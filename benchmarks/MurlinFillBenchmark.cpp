// The pixel fill of one preview frame: a 1920 x 1080 rectangle of 4-byte pixels
// packed into integers, as the frame callback fills the Java array.
// Goal: about 0.8 ms a frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "FrameCallback.h"

namespace {

constexpr int WIDTH = 1920;
constexpr int HEIGHT = 1080;

void BM_FillIntArrayFullHdFrame(benchmark::State& state)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(WIDTH) * HEIGHT * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<unsigned char>(i * 7);
    }
    std::vector<int> out(static_cast<size_t>(WIDTH) * HEIGHT);
    for (auto _ : state) {
        FillIntArray(out.data(), pixels.data(), WIDTH, HEIGHT, 0, 0, WIDTH, HEIGHT);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(pixels.size()));
}

}  // namespace

BENCHMARK(BM_FillIntArrayFullHdFrame)->Unit(benchmark::kMicrosecond);
