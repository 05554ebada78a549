// The on-disk B-tree with a warm node cache: inserting 1,000,000 keys in
// random order into a tree in a storage file, and looking each of them up
// again. The cache holds every node, so the figures show the tree's own cost
// and not that of the disk.
#include "TavoCore/qt/PDiskTree.h"
#include "TavoCore/qt/PStorageFile.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <random>
#include <vector>

namespace {

constexpr int keyCount = 1000000;
constexpr int cacheSlots = 200000; // more than the nodes of the tree

std::vector<QByteArray> shuffledKeys(unsigned seed)
{
    std::vector<QByteArray> keys;
    keys.reserve(keyCount);
    for (int i = 0; i < keyCount; ++i)
        keys.push_back(QByteArray::number(i).rightJustified(8, '0'));
    std::mt19937 random(seed);
    std::shuffle(keys.begin(), keys.end(), random);
    return keys;
}

struct TreeFixture {
    explicit TreeFixture(const QString &path)
        : file(new PStorageFile(path, QIODevice::ReadWrite, 0, 100)),
          tree(new PBTreeOnDisk(file, cacheSlots, PBTreeOnDisk::openOrCreate, 16, -1, PBTreeOnDisk::defaultStyle,
                                10, 10, false))
    {
    }
    PRefPtr<PStorageFile> file;
    PRefPtr<PBTreeOnDisk> tree;
};

void BM_BTreeInsert(benchmark::State &state)
{
    const std::vector<QByteArray> keys = shuffledKeys(1);
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        {
            TreeFixture f(dir.filePath(QStringLiteral("insert.bt")));
            state.ResumeTiming();
            for (int i = 0; i < keyCount; ++i)
                benchmark::DoNotOptimize(f.tree->insert(keys[size_t(i)], i));
            state.PauseTiming();
            if (f.tree->count() != keyCount)
                state.SkipWithError("keys missing");
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * keyCount);
}

void BM_BTreeLookup(benchmark::State &state)
{
    QTemporaryDir dir;
    TreeFixture f(dir.filePath(QStringLiteral("lookup.bt")));
    const std::vector<QByteArray> keys = shuffledKeys(2);
    for (int i = 0; i < keyCount; ++i)
        f.tree->insert(keys[size_t(i)], i);
    f.tree->flush();
    const std::vector<QByteArray> probes = shuffledKeys(3);
    for (auto _ : state) {
        qint64 sum = 0;
        for (const QByteArray &key : probes)
            sum += f.tree->find(key);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * keyCount);
}

} // namespace

BENCHMARK(BM_BTreeInsert)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BTreeLookup)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
