// A worker process for the cross-process tests of the registry and the object store.
//
//   platform_test_worker write DIR WORKER COUNT
//       COUNT times: sets registry value "W<WORKER>_<i>" in a shared key and in the
//       worker's own key, and adds a record (1 = WORKER, 2 = i) to database "Shared".
//   platform_test_worker hold DIR COUNT
//       adds COUNT records inside one transaction, prints "ready" and waits to be killed.
//   platform_test_worker hold-registry DIR 0
//       takes the registry hive's write lock (a write transaction of its own connection),
//       prints "ready" and waits to be killed.
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/objectstore/ObjectStore.h"
#include "platform/registry/Registry.h"
#include "platform/text/Utf.h"

using namespace tripora::platform;

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    const std::string mode = argv[1];
    const std::string dir = argv[2];
    std::string error;
    auto store = ObjectStore::open(dir + "/objectstore.db", &error);
    auto hive = RegistryHive::open(dir + "/registry.db", &error);
    if (!store || !hive) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 3;
    }
    store->create(u"Shared", 7, {{PropKind::UInt32, 1, 0}});
    Database db;
    if (!db.open(store, u"Shared")) return 4;

    if (mode == "write" && argc == 5) {
        const uint32_t worker = static_cast<uint32_t>(std::atoi(argv[3]));
        const int count = std::atoi(argv[4]);
        RegKey shared, own;
        if (hive->createKey(RegRoot::LocalMachine, u"Software\\Test\\Shared", &shared) != RegStatus::Ok) return 5;
        const auto ownPath = tripora::text::fromUtf8("Software\\Test\\W" + std::to_string(worker));
        if (hive->createKey(RegRoot::LocalMachine, ownPath, &own) != RegStatus::Ok) return 5;
        for (int i = 0; i < count; ++i) {
            const auto name = tripora::text::fromUtf8("W" + std::to_string(worker) + "_" + std::to_string(i));
            if (shared.setDword(name, static_cast<uint32_t>(i)) != RegStatus::Ok) return 6;
            if (own.setString(name, name) != RegStatus::Ok) return 6;
            Record r;
            r.set(1, worker);
            r.set(2, static_cast<uint32_t>(i));
            if (db.write(r, WriteMode::Add) == kNoRecord) return 7;
        }
        return 0;
    }
    if (mode == "hold-registry") {
        sqlite3* raw = nullptr;
        if (sqlite3_open_v2((dir + "/registry.db").c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr) !=
                SQLITE_OK ||
            sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
            return 8;
        }
        std::printf("ready\n");
        std::fflush(stdout);
        pause();
        return 0;
    }
    if (mode == "hold") {
        const int count = std::atoi(argv[3]);
        ObjectStore::Transaction tx(*store);
        for (int i = 0; i < count; ++i) {
            Record r;
            r.set(1, uint32_t{999});
            if (db.write(r, WriteMode::Add) == kNoRecord) return 7;
        }
        std::printf("ready\n");
        std::fflush(stdout);
        pause();
        return 0;
    }
    return 2;
}
