// The meta-tree text format on a tree of 100,000 nodes shaped like an
// exported assembly: members with attribute blocks, names, strings and
// numbers. Reading parses the text into store nodes; writing turns the tree
// back into text, compact and indented.
#include "TavoGeomCore/meta/metaTreeNode.h"
#include "TavoGeomCore/meta/metaTreeTextReader.h"
#include "TavoGeomCore/meta/metaTreeTextWriter.h"

#include <benchmark/benchmark.h>

#include <QString>

namespace {

constexpr int nodeCount = 100000;

// Each member has 20 nodes: MEMBER, NB{"..."}, NAME{"..."}, MAT{16 values}.
// The root and the list add two more per tree.
QString treeText()
{
    QString text;
    text.reserve(nodeCount * 12);
    text += QLatin1String("ASSEMBLY{MEMBERS{");
    const int members = (nodeCount - 2) / 20;
    for (int i = 0; i < members; ++i) {
        text += QStringLiteral("MEMBER{NB{\"P-%1\"} NAME{\"Part %1\"} MAT{").arg(i);
        for (int v = 0; v < 16; ++v)
            text += QString::number(v % 5 == 0 ? 1.0 : i * 0.5 + v) + QLatin1Char(' ');
        text += QLatin1String("}}");
    }
    text += QLatin1String("}}");
    return text;
}

void BM_MetaTreeRead(benchmark::State &state)
{
    const QString text = treeText();
    for (auto _ : state) {
        metaTreeTextReader reader;
        metaTreePtrT tree = reader.parse(text);
        if (!tree) {
            state.SkipWithError("the tree text did not parse");
            return;
        }
        benchmark::DoNotOptimize(tree);
        state.PauseTiming();
        metaTreeStore::freeNode(tree);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * nodeCount);
    state.SetBytesProcessed(state.iterations() * text.size() * int64_t(sizeof(QChar)));
}
BENCHMARK(BM_MetaTreeRead)->Unit(benchmark::kMillisecond);

void BM_MetaTreeWrite(benchmark::State &state)
{
    metaTreePtrT tree = metaTreeTextReader().parse(treeText());
    if (!tree) {
        state.SkipWithError("the tree text did not parse");
        return;
    }
    const int options = int(state.range(0));
    qint64 size = 0;
    for (auto _ : state) {
        QString out;
        metaTreeTextWriter(&out).write(tree, false, options);
        size = out.size();
        benchmark::DoNotOptimize(out.constData());
    }
    metaTreeStore::freeNode(tree);
    state.SetItemsProcessed(state.iterations() * nodeCount);
    state.SetBytesProcessed(state.iterations() * size * int64_t(sizeof(QChar)));
}
BENCHMARK(BM_MetaTreeWrite)->Arg(0)->Arg(1)->ArgName("options")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
