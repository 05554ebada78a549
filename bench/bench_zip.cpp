// Reading zip archives: every entry of an archive of many small files
// (25,000 files of 4,000 bytes) and of an archive of one large file
// (100,000,000 bytes), about 200 MB in all, made at start in a temporary
// folder. Each is read through the zip reader, through QFile on the entries'
// container paths (the zip file engine), and by Info-ZIP's "unzip -p".

#include "TavoCore/qt/PZipFileEngine.h"
#include "TavoCore/qt/PZipReader.h"
#include "TavoCore/qt/PZipWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

const int SmallFiles = 25000;
const int SmallSize = 4000;
const qint64 LargeSize = 100000000;

// Text of moderate redundancy, so that inflating has real work.
QByteArray sampleData(qint64 size, quint32 seed)
{
    static const char *const words[] = {"solid",  "facet", "normal", "vertex", "outer", "loop",
                                        "endloop", "part",  "mesh",   "0.125",  "-3.5",  "1e-3"};
    QRandomGenerator rng(seed);
    QByteArray data;
    data.reserve(size + 16);
    while (data.size() < size) {
        data += words[rng.bounded(12)];
        data += rng.bounded(8) == 0 ? '\n' : ' ';
    }
    data.truncate(size);
    return data;
}

struct Archives {
    QTemporaryDir dir;
    QString many;
    QString large;
    QStringList manyNames;
    bool ok = false;

    Archives()
    {
        many = dir.filePath("many.zip");
        large = dir.filePath("large.zip");
        PZipWriter writer;
        ok = writer.open(many) == PZipOk;
        const QByteArray pool = sampleData(SmallSize * 64, 1);
        for (int i = 0; ok && i < SmallFiles; ++i) {
            const QString name = QStringLiteral("d%1/f%2.txt").arg(i / 500).arg(i);
            manyNames.append(name);
            const QByteArray data = pool.mid((i % 60) * SmallSize, SmallSize);
            ok = writer.openNewFile(name, QDateTime(), 6) == PZipOk
                    && writer.write(data.constData(), data.size()) == PZipOk && writer.closeFile() == PZipOk;
        }
        ok = ok && writer.close() == PZipOk && writer.open(large) == PZipOk
                && writer.openNewFile(QStringLiteral("large.txt"), QDateTime(), 6) == PZipOk;
        const qint64 piece = 10000000;
        for (qint64 done = 0; ok && done < LargeSize; done += piece) {
            const QByteArray data = sampleData(piece, quint32(done / piece) + 2);
            ok = writer.write(data.constData(), data.size()) == PZipOk;
        }
        ok = ok && writer.closeFile() == PZipOk && writer.close() == PZipOk;
    }
};

Archives &archives()
{
    static Archives made;
    return made;
}

// Every entry through the zip reader; the bytes read.
qint64 readWithReader(const QString &path)
{
    PZipReader reader;
    if (reader.open(path) != PZipOk || reader.goToFirstFile() != PZipOk)
        return -1;
    QByteArray buffer(int(PZipReader::defaultChunkSize), Qt::Uninitialized);
    qint64 total = 0;
    do {
        if (reader.openCurrentFile() != PZipOk)
            return -1;
        qint64 n;
        while ((n = reader.read(buffer.data(), buffer.size())) > 0)
            total += n;
        if (n < 0 || reader.closeCurrentFile() != PZipOk)
            return -1;
    } while (reader.goToNextFile() == PZipOk);
    return total;
}

qint64 readWithQFile(const QString &archive, const QStringList &names)
{
    qint64 total = 0;
    for (const QString &name : names) {
        QFile file(archive + QStringLiteral("!/") + name);
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        total += file.readAll().size();
    }
    PZipFileEngineHandler::instance()->releaseIdle(-1);
    return total;
}

// Info-ZIP extracting every entry to a pipe that discards it.
int readWithUnzip(const QString &archive)
{
    QProcess unzip;
    unzip.setStandardOutputFile(QProcess::nullDevice());
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), archive});
    if (!unzip.waitForFinished(600000) || unzip.exitCode() != 0)
        return -1;
    return 0;
}

void report(benchmark::State &state, qint64 bytes)
{
    if (bytes < 0) {
        state.SkipWithError("reading failed");
        return;
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

// The archive and the uncompressed bytes of one of the two cases.
QString archiveOf(bool large)
{
    return large ? archives().large : archives().many;
}

qint64 uncompressedBytes(bool large)
{
    return large ? LargeSize : qint64(SmallFiles) * SmallSize;
}

void BM_PZipReader(benchmark::State &state, bool large)
{
    qint64 bytes = -1;
    for (auto _ : state)
        bytes = readWithReader(archiveOf(large));
    report(state, bytes);
}

void BM_QFileOnContainerPaths(benchmark::State &state, bool large)
{
    qint64 bytes = -1;
    for (auto _ : state)
        bytes = readWithQFile(archiveOf(large), large ? QStringList{QStringLiteral("large.txt")} : archives().manyNames);
    report(state, bytes);
}

void BM_UnzipP(benchmark::State &state, bool large)
{
    qint64 bytes = -1;
    for (auto _ : state)
        bytes = readWithUnzip(archiveOf(large)) < 0 ? -1 : uncompressedBytes(large);
    report(state, bytes);
}

} // namespace

BENCHMARK_CAPTURE(BM_PZipReader, many_small, false)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_CAPTURE(BM_QFileOnContainerPaths, many_small, false)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3)
        ->UseRealTime();
BENCHMARK_CAPTURE(BM_UnzipP, many_small, false)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_CAPTURE(BM_PZipReader, one_large, true)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_CAPTURE(BM_QFileOnContainerPaths, one_large, true)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3)
        ->UseRealTime();
BENCHMARK_CAPTURE(BM_UnzipP, one_large, true)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!archives().ok) {
        std::fprintf(stderr, "bench_zip: the archives could not be made\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
