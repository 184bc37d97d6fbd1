// The registry read every log line makes: open the log key for reading, probe the "Log" value
// with one byte, read it, close the key. Run by hand: build/bin/registry_bench.
#include "foundation/registry.h"
#include "platform/registry.h"

#include "tests/support/temp_device_root.h"

#include <benchmark/benchmark.h>

namespace {

DWORD read_log_switch() {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Zarni", 0, nullptr, 0, KEY_READ, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return 0;
    DWORD type = 0, value = 0, size = 1;
    BYTE probe = 0;
    if (RegQueryValueExW(key, u"Log", nullptr, &type, &probe, &size) == ERROR_MORE_DATA &&
        type == REG_DWORD) {
        size = sizeof(value);
        RegQueryValueExW(key, u"Log", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    }
    RegCloseKey(key);
    return value;
}

void BM_ReadLogSwitch(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(read_log_switch());
}
BENCHMARK(BM_ReadLogSwitch)->ThreadRange(1, 4)->UseRealTime();

// The same value read through a key kept open: what a poll pays when it keeps its key.
void BM_ReadThroughOpenKey(benchmark::State& state) {
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Zarni", 0, nullptr, 0, KEY_READ, nullptr, &key,
                    nullptr);
    for (auto _ : state) {
        DWORD type = 0, value = 0, size = sizeof(value);
        RegQueryValueExW(key, u"Log", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
        benchmark::DoNotOptimize(value);
    }
    RegCloseKey(key);
}
BENCHMARK(BM_ReadThroughOpenKey);

// A missing value costs one more lookup: whether its key still exists.
void BM_ReadMissingValue(benchmark::State& state) {
    for (auto _ : state) {
        DWORD size = 0;
        benchmark::DoNotOptimize(
            RegQueryValueExW(HKEY_CURRENT_USER, u"Missing", nullptr, nullptr, nullptr, &size));
    }
}
BENCHMARK(BM_ReadMissingValue);

// What the Today item reads five times a second: its program's key opened from the root, four
// switches, the language name, the key closed.
void BM_ReadTodaySettings(benchmark::State& state) {
    for (auto _ : state) {
        os::RegKey key;
        os::reg_open_for_reading(u"HKEY_LOCAL_MACHINE\\Software\\Zarni\\Talkmesh", key);
        for (const char16_t* name :
             {u"MagicEnable", u"UserWantsMagic", u"TagsExist", u"Recording"}) {
            bool value = false;
            os::reg_read_bool(key.get(), name, &value);
            benchmark::DoNotOptimize(value);
        }
        std::u16string language;
        os::reg_read_string(key.get(), u"Language", language);
        benchmark::DoNotOptimize(language);
    }
}
BENCHMARK(BM_ReadTodaySettings);

void BM_WriteDword(benchmark::State& state) {
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Zarni\\Bench", 0, nullptr, 0, KEY_ALL_ACCESS,
                    nullptr, &key, nullptr);
    DWORD value = 0;
    for (auto _ : state) {
        ++value;
        RegSetValueExW(key, u"Counter", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value),
                       sizeof(value));
    }
    RegCloseKey(key);
}
BENCHMARK(BM_WriteDword);

} // namespace

int main(int argc, char** argv) {
    test_support::TempDeviceRoot root;
    HKEY key = nullptr;
    DWORD on = 1;
    RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Zarni", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                    &key, nullptr);
    RegSetValueExW(key, u"Log", 0, REG_DWORD, reinterpret_cast<BYTE*>(&on), sizeof(on));
    RegCloseKey(key);
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Zarni\\Talkmesh", 0, nullptr, 0, KEY_ALL_ACCESS,
                    nullptr, &key, nullptr);
    for (const char16_t* name : {u"MagicEnable", u"UserWantsMagic", u"TagsExist", u"Recording"})
        RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<BYTE*>(&on), sizeof(on));
    const char16_t english[] = u"English";
    RegSetValueExW(key, u"Language", 0, REG_SZ, reinterpret_cast<const BYTE*>(english),
                   sizeof(english));
    RegCloseKey(key);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
