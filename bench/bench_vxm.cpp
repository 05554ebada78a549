// VXM loading of a large generated model (eight parts of 125,000 triangles,
// a million triangles in all, placed by 32 instances), the way the viewer's
// loader does it, and the parts of that work on their own.

#include "TavoGeomCore/importlib/VXMParserC.h"
#include "TavoGeomCore/meshlib/VXMParserObserverMeshC.h"
#include "TavoGeomCore/tests/VxmTestUtil.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int Parts = 8;
constexpr int TrianglesPerPart = 125000;
constexpr int Instances = 32;

const QByteArray &largeModel()
{
    static const QByteArray bytes = vxmtest::vxmArchive(vxmtest::generatedModel(Parts, TrianglesPerPart, Instances));
    return bytes;
}

// Bytes to display assembly: unpack, parse, build the parts with oriented
// normals (skipOptimize set, as in the viewer).
void BM_VxmLoadDisplayAssembly(benchmark::State &state)
{
    const QByteArray &bytes = largeModel();
    for (auto _ : state) {
        FEDisplayAssemblyC assembly;
        VXMParserC parser;
        VXMParserObserverMeshC observer(&assembly, 1);
        if (!parser.setData(bytes) || !parser.parse(&observer)) {
            state.SkipWithError("the model could not be read");
            return;
        }
        qint64 faces = 0;
        for (const auto &part : assembly.parts)
            faces += part->faceCount();
        benchmark::DoNotOptimize(faces);
        state.counters["triangles"] = double(faces);
        state.counters["instances"] = double(assembly.instances.size());
    }
    state.counters["MB"] = double(bytes.size()) / 1e6;
}

// Unpacking the archive's first entry only.
void BM_VxmUnpack(benchmark::State &state)
{
    const QByteArray &bytes = largeModel();
    for (auto _ : state) {
        VXMParserC parser;
        if (!parser.setData(bytes)) {
            state.SkipWithError("the model could not be unpacked");
            return;
        }
        benchmark::DoNotOptimize(parser.tokenText().size());
    }
}

// The tokenizer and the key readers alone, into the counting receiver.
void BM_VxmParseCount(benchmark::State &state)
{
    VXMParserC parser;
    if (!parser.setData(largeModel())) {
        state.SkipWithError("the model could not be unpacked");
        return;
    }
    for (auto _ : state) {
        VXMParserCountObserverC counter;
        parser.parse(&counter);
        benchmark::DoNotOptimize(counter.placedTriangleCount());
    }
    state.SetBytesProcessed(state.iterations() * parser.tokenText().size());
}

// All placed instances merged into one mesh part.
void BM_VxmMergeInstances(benchmark::State &state)
{
    FEDisplayAssemblyC assembly;
    VXMParserC parser;
    VXMParserObserverMeshC observer(&assembly, 1);
    // A quarter of the instances keeps the merged part at two million triangles.
    const QByteArray bytes = vxmtest::vxmArchive(vxmtest::generatedModel(Parts, TrianglesPerPart, Instances / 4));
    if (!parser.setData(bytes) || !parser.parse(&observer)) {
        state.SkipWithError("the model could not be read");
        return;
    }
    for (auto _ : state) {
        FEMeshPartC merged;
        observer.mergeInstances(&merged);
        benchmark::DoNotOptimize(merged.faceCount());
        state.counters["triangles"] = merged.faceCount();
    }
}

} // namespace

BENCHMARK(BM_VxmLoadDisplayAssembly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_VxmUnpack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VxmParseCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VxmMergeInstances)->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK_MAIN();
