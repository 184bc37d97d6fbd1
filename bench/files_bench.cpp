// Opening a file that exists, four folders down, as a program looking for its own files does (the
// Today item looks for the main program's marker every two seconds), and one that does not. Run
// by hand: build/bin/files_bench.
#include "platform/file.h"

#include "tests/support/temp_device_root.h"

#include <benchmark/benchmark.h>

namespace {

constexpr const char16_t* kMarker = u"\\Program Files\\Zarni\\Talkmesh\\running";

void open_and_close(const char16_t* path) {
    HANDLE file =
        CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    benchmark::DoNotOptimize(file);
}

void BM_OpenExistingFile(benchmark::State& state) {
    for (auto _ : state)
        open_and_close(kMarker);
}
BENCHMARK(BM_OpenExistingFile);

// The same file named in another case than the host's.
void BM_OpenExistingFileInAnotherCase(benchmark::State& state) {
    for (auto _ : state)
        open_and_close(u"\\program files\\zarni\\talkmesh\\RUNNING");
}
BENCHMARK(BM_OpenExistingFileInAnotherCase);

void BM_OpenMissingFile(benchmark::State& state) {
    for (auto _ : state)
        open_and_close(u"\\Program Files\\Zarni\\Talkmesh\\missing");
}
BENCHMARK(BM_OpenMissingFile);

} // namespace

int main(int argc, char** argv) {
    test_support::TempDeviceRoot root;
    CreateDirectoryW(u"\\Program Files\\Zarni", nullptr);
    CreateDirectoryW(u"\\Program Files\\Zarni\\Talkmesh", nullptr);
    HANDLE marker = CreateFileW(kMarker, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (marker == INVALID_HANDLE_VALUE)
        return 1;
    CloseHandle(marker);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
