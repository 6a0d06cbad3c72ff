// The disassemble request on a stopped debuggee: 1,000 instructions forwards from
// a pc and 1,000 backwards before it, once in the debuggee's own code (with line
// information) and once in libc (symbols only), and the source text of the libc
// function's disassembled range.
#include "StoppedDebuggee.h"
#include "debugger/lldbapi/InstructionText.h"

namespace {

using Dap::Protocol::DisassembleRequest;
using Dap::Protocol::DisassembleResponse;

// The disassembly cache is made by a launch; this debugger was launched directly.
struct StoppedDebuggee : Dap::Bench::StoppedDebuggee {
    StoppedDebuggee() : Dap::Bench::StoppedDebuggee(BENCH_DEBUGGEE, BENCH_DEBUGGEE_SOURCE, "BREAK inspect")
    {
        debugger->disassemblyManager = Dap::DisassemblyManager(debugger->sbTarget);
    }

    // The pc of the first frame of the stopped thread that runs in libc.
    uint64_t LibcPc()
    {
        lldb::SBThread thread = debugger->sbTarget.GetProcess().GetSelectedThread();
        for (uint32_t index = 0; index < thread.GetNumFrames(); ++index) {
            lldb::SBFrame frame = thread.GetFrameAtIndex(index);
            const char* file = frame.GetModule().GetFileSpec().GetFilename();
            if (file != nullptr && std::string(file).rfind("libc.so", 0) == 0) {
                return frame.GetPC();
            }
        }
        return 0;
    }

    uint64_t DebuggeePc() { return debugger->sbTarget.GetProcess().GetSelectedThread().GetFrameAtIndex(0).GetPC(); }

    std::unique_ptr<DisassembleResponse> Disassemble(uint64_t address, int64_t instructionOffset, int64_t count)
    {
        auto request = std::make_unique<DisassembleRequest>();
        request->arguments.memoryReference = Dap::AddressText(address);
        request->arguments.instructionOffset = instructionOffset;
        request->arguments.instructionCount = count;
        return Call<DisassembleResponse>(std::move(request));
    }
};

StoppedDebuggee& Debuggee()
{
    static StoppedDebuggee debuggee;
    return debuggee;
}

void Disassemble(benchmark::State& state, uint64_t address, int64_t instructionOffset)
{
    for (auto _ : state) {
        auto response = Debuggee().Disassemble(address, instructionOffset, 1000);
        state.counters["instructions"] = static_cast<double>(response->instructions.size());
    }
}

void BM_Forward1000InDebuggee(benchmark::State& state)
{
    Disassemble(state, Debuggee().DebuggeePc(), 0);
}
BENCHMARK(BM_Forward1000InDebuggee)->Unit(benchmark::kMillisecond);

void BM_Backward1000InDebuggee(benchmark::State& state)
{
    Disassemble(state, Debuggee().DebuggeePc(), -1000);
}
BENCHMARK(BM_Backward1000InDebuggee)->Unit(benchmark::kMillisecond);

void BM_Forward1000InLibc(benchmark::State& state)
{
    Disassemble(state, Debuggee().LibcPc(), 0);
}
BENCHMARK(BM_Forward1000InLibc)->Unit(benchmark::kMillisecond);

void BM_Backward1000InLibc(benchmark::State& state)
{
    Disassemble(state, Debuggee().LibcPc(), -1000);
}
BENCHMARK(BM_Backward1000InLibc)->Unit(benchmark::kMillisecond);

// A range is made once per function; its text is built on every source request.
void BM_SourceTextOfLibcFunction(benchmark::State& state)
{
    auto range = Debuggee().debugger->disassemblyManager.GetDisassembledRange(Debuggee().LibcPc());
    for (auto _ : state) {
        std::string text = range->GetText();
        benchmark::DoNotOptimize(text);
    }
    state.counters["instructions"] = static_cast<double>(range->instructionAddresses.size());
}
BENCHMARK(BM_SourceTextOfLibcFunction)->Unit(benchmark::kMillisecond);

}  // namespace
