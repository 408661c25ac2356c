// Registry reads from a cached hive, beside the stat() of the hive file that a store
// looking at its file on every read would pay.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "win32/registry.h"

namespace {

constexpr const char* kSuiteKey = "SOFTWARE\\kavrion\\KV Lumetra";

std::string g_folder;

void MakeHive() {
    HKEY key = nullptr;
    RegCreateKeyEx(HKEY_LOCAL_MACHINE, kSuiteKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                   nullptr);
    // A hive of a realistic size around the value read.
    for (int i = 0; i < 40; ++i) {
        std::string name = "Value" + std::to_string(i), text = "/some/folder/of/the/suite/" + std::to_string(i);
        RegSetValueEx(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                      DWORD(text.size() + 1));
    }
    const char path[] = "/opt/lumetra/";
    RegSetValueEx(key, "AppPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(path), sizeof path);
    RegCloseKey(key);
}

void BM_OpenQueryClose(benchmark::State& state) {
    char buf[1024];
    for (auto _ : state) {
        HKEY key = nullptr;
        RegOpenKeyEx(HKEY_LOCAL_MACHINE, kSuiteKey, 0, KEY_READ, &key);
        DWORD type = REG_SZ, size = sizeof buf;
        RegQueryValueEx(key, "AppPath", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
        RegCloseKey(key);
        benchmark::DoNotOptimize(buf);
    }
}
BENCHMARK(BM_OpenQueryClose);

// What the suite's read helper does: create-or-open with KEY_READ, query, close.
void BM_CreateQueryClose(benchmark::State& state) {
    char buf[1024];
    for (auto _ : state) {
        HKEY key = nullptr;
        RegCreateKeyEx(HKEY_LOCAL_MACHINE, kSuiteKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ, nullptr, &key,
                       nullptr);
        DWORD type = REG_SZ, size = sizeof buf;
        RegQueryValueEx(key, "AppPath", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
        RegCloseKey(key);
        benchmark::DoNotOptimize(buf);
    }
}
BENCHMARK(BM_CreateQueryClose);

void BM_QueryOpenKey(benchmark::State& state) {
    HKEY key = nullptr;
    RegOpenKeyEx(HKEY_LOCAL_MACHINE, kSuiteKey, 0, KEY_READ, &key);
    char buf[1024];
    for (auto _ : state) {
        DWORD type = REG_SZ, size = sizeof buf;
        RegQueryValueEx(key, "AppPath", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
        benchmark::DoNotOptimize(buf);
    }
    RegCloseKey(key);
}
BENCHMARK(BM_QueryOpenKey);

// The peer: one look at the hive file, the least an uncached read would cost.
void BM_StatHiveFile(benchmark::State& state) {
    std::string path = g_folder + "/HKEY_LOCAL_MACHINE.reg";
    struct stat st;
    for (auto _ : state) benchmark::DoNotOptimize(stat(path.c_str(), &st));
}
BENCHMARK(BM_StatHiveFile);

// A write: lock, look at the file, rewrite it whole, fsync, rename.
void BM_SetValue(benchmark::State& state) {
    HKEY key = nullptr;
    RegOpenKeyEx(HKEY_LOCAL_MACHINE, kSuiteKey, 0, KEY_WRITE, &key);
    DWORD n = 0;
    for (auto _ : state) {
        ++n;
        RegSetValueEx(key, "Counter", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), 4);
    }
    RegCloseKey(key);
}
BENCHMARK(BM_SetValue)->Iterations(100);

// Loading a large hive: 100,000 values in one key, or 100,000 subkeys of one key,
// read from a file of the current user's hive; beside it the least a load costs,
// reading the file's bytes.
constexpr int kLargeCount = 100000;

std::string LargeHiveText(bool subkeys) {
    std::string text = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Large]\n";
    for (int i = 0; i < kLargeCount; ++i) {
        const std::string n = std::to_string(i);
        if (subkeys) {
            text += "\n[HKEY_CURRENT_USER\\Large\\Key" + n + "]\n\"V\"=\"" + n + "\"\n";
        } else {
            text += "\"Value" + n + "\"=\"/some/folder/" + n + "\"\n";
        }
    }
    return text;
}

void WriteUserHive(const std::string& text) {
    FILE* f = std::fopen((g_folder + "/HKEY_CURRENT_USER.reg").c_str(), "wb");
    if (!f) return;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// state.range(0): 0 values, 1 subkeys.
void BM_LoadLargeHive(benchmark::State& state) {
    WriteUserHive(LargeHiveText(state.range(0) == 1));
    for (auto _ : state) {
        RegResetCacheForTesting();
        HKEY key = nullptr;
        benchmark::DoNotOptimize(RegOpenKeyEx(HKEY_CURRENT_USER, "Large", 0, KEY_READ, &key));
        RegCloseKey(key);
    }
    state.SetLabel(state.range(0) == 1 ? "100000 subkeys" : "100000 values");
}
BENCHMARK(BM_LoadLargeHive)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The peer: the file's bytes read into memory.
void BM_ReadLargeHiveFile(benchmark::State& state) {
    WriteUserHive(LargeHiveText(state.range(0) == 1));
    const std::string path = g_folder + "/HKEY_CURRENT_USER.reg";
    std::string bytes;
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "rb");
        char buf[65536];
        bytes.clear();
        for (size_t n; f && (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
        if (f) std::fclose(f);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_ReadLargeHiveFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/lumetra-regbench-XXXXXX";
    if (!mkdtemp(templ.data())) return 2;
    g_folder = templ;
    setenv("LUMETRA_REGISTRY_DIR", templ.c_str(), 1);
    RegResetCacheForTesting();
    MakeHive();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::error_code ec;
    std::filesystem::remove_all(templ, ec);
    return 0;
}
