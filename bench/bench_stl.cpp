// STL loading into a finished mesh part, the way the viewer's loader does it,
// for the largest sample model (about a million triangles), binary and text,
// side by side with Open Asset Import reading the same files into a welded
// mesh with smooth normals.

#include "TavoGeomCore/importlib/stl.h"
#include "TavoGeomCore/meshlib/FEMeshPartC.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

namespace {

const char *const LargestModel = NPO_SHARED_MODELS "/hammer_subdivided_binary.stl";

// The loader's steps for one file: every solid into one display part with
// the viewer's tolerances, then the smooth normals.
void loadLikeTheViewer(const QString &path, benchmark::State &state)
{
    PRefPtr<StlReaderSettingsC> settings(new StlReaderSettingsC(2000000));
    const int solids = countStlSolidsInFile(path);
    refHandle<FEDisplayPartC> part(new FEDisplayPartC);
    part->twoSided = true;
    part->trianglesOnly = true;
    part->tolerance = 1e-4;
    part->vertexHash.setMergeTolerance(1e-4);
    for (int i = 0; i < solids; ++i) {
        if (readStlFile(path, part.data(), i, settings) != StlReadOk) {
            state.SkipWithError("the model could not be read");
            return;
        }
    }
    part->name.clear();
    part->computeSmoothNormals();
    benchmark::DoNotOptimize(part->faceCount());
    state.counters["triangles"] = part->faceCount();
    state.counters["vertices"] = part->vertexCount();
}

void BM_StlLoadBinary(benchmark::State &state)
{
    const QString path = QString::fromLatin1(LargestModel);
    if (!QFile::exists(path)) {
        state.SkipWithError("model missing");
        return;
    }
    for (auto _ : state)
        loadLikeTheViewer(path, state);
}

// The binary model written out as text once, with every float in its
// shortest exact form.
QString textCopy(const QDir &dir)
{
    const QString target = dir.filePath(QStringLiteral("hammer_ascii.stl"));
    if (QFile::exists(target))
        return target;
    QFile in(QString::fromLatin1(LargestModel));
    if (!in.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray data = in.readAll();
    FILE *out = std::fopen(QFile::encodeName(target).constData(), "w");
    if (!out)
        return QString();
    std::fputs("solid hammer\n", out);
    quint32 n = 0;
    std::memcpy(&n, data.constData() + 80, 4);
    for (quint32 i = 0; i < n; ++i) {
        float v[12];
        std::memcpy(v, data.constData() + 84 + 50 * qint64(i), 48);
        std::fprintf(out,
                     "  facet normal %.9g %.9g %.9g\n    outer loop\n      vertex %.9g %.9g %.9g\n"
                     "      vertex %.9g %.9g %.9g\n      vertex %.9g %.9g %.9g\n    endloop\n  endfacet\n",
                     v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11]);
    }
    std::fputs("endsolid hammer\n", out);
    std::fclose(out);
    return target;
}

// Made once per run and shared by the text benchmarks.
QString sharedTextCopy()
{
    static QTemporaryDir dir;
    static const QString path = dir.isValid() ? textCopy(QDir(dir.path())) : QString();
    return path;
}

void BM_StlLoadText(benchmark::State &state)
{
    const QString path = sharedTextCopy();
    if (path.isEmpty()) {
        state.SkipWithError("text copy of the model could not be written");
        return;
    }
    state.counters["bytes"] = double(QFile(path).size());
    for (auto _ : state)
        loadLikeTheViewer(path, state);
}

// Open Asset Import's nearest equivalent of the viewer's loader: identical
// vertices joined and smooth normals generated.
void loadWithAssimp(const QString &path, benchmark::State &state)
{
    Assimp::Importer importer;
    const aiScene *scene = importer.ReadFile(QFile::encodeName(path).constData(),
                                             aiProcess_JoinIdenticalVertices | aiProcess_GenSmoothNormals);
    if (!scene) {
        state.SkipWithError(importer.GetErrorString());
        return;
    }
    double faces = 0;
    double vertices = 0;
    for (unsigned i = 0; i < scene->mNumMeshes; ++i) {
        faces += scene->mMeshes[i]->mNumFaces;
        vertices += scene->mMeshes[i]->mNumVertices;
    }
    benchmark::DoNotOptimize(scene);
    state.counters["triangles"] = faces;
    state.counters["vertices"] = vertices;
}

void BM_AssimpLoadBinary(benchmark::State &state)
{
    const QString path = QString::fromLatin1(LargestModel);
    if (!QFile::exists(path)) {
        state.SkipWithError("model missing");
        return;
    }
    for (auto _ : state)
        loadWithAssimp(path, state);
}

void BM_AssimpLoadText(benchmark::State &state)
{
    const QString path = sharedTextCopy();
    if (path.isEmpty()) {
        state.SkipWithError("text copy of the model could not be written");
        return;
    }
    for (auto _ : state)
        loadWithAssimp(path, state);
}

} // namespace

BENCHMARK(BM_StlLoadBinary)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StlLoadText)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_AssimpLoadBinary)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AssimpLoadText)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
