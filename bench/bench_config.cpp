// Configuration reading and lookups: a file of 10,000 entries in 100 blocks
// is read once, then settings are looked up a million times.

#include "TavoCore/qt/PConfig.h"

#include <QBuffer>
#include <QStringList>
#include <QTextStream>

#include <benchmark/benchmark.h>

namespace {

const int Blocks = 100;
const int EntriesPerBlock = 100;

QByteArray configText()
{
    QByteArray text;
    for (int b = 0; b < Blocks; ++b) {
        text += "# block " + QByteArray::number(b) + "\n[Block" + QByteArray::number(b) + "]\n";
        for (int e = 0; e < EntriesPerBlock; ++e)
            text += "Key" + QByteArray::number(e) + " = " + QByteArray::number(b * EntriesPerBlock + e) + "\n";
        text += "\n";
    }
    return text;
}

PRefPtr<PConfig> readConfig(const QByteArray &text)
{
    PRefPtr<PConfig> config = PConfig::create(true);
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    QTextStream stream(&buffer);
    config->parse(stream, false);
    return config;
}

void BM_ConfigRead(benchmark::State &state)
{
    const QByteArray text = configText();
    PRefPtr<PConfig> config; // released after the timing
    for (auto _ : state) {
        config = readConfig(text);
        benchmark::DoNotOptimize(config.data());
    }
    state.counters["entries"] = Blocks * EntriesPerBlock;
}
BENCHMARK(BM_ConfigRead)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ConfigLookup(benchmark::State &state)
{
    const PRefPtr<PConfig> config = readConfig(configText());
    // Names in another letter case, as callers write them.
    QStringList blocks, keys;
    for (int b = 0; b < Blocks; ++b)
        blocks.append(QStringLiteral("block%1").arg(b));
    for (int e = 0; e < EntriesPerBlock; ++e)
        keys.append(QStringLiteral("KEY%1").arg(e));
    const QString fallback = QStringLiteral("0");

    int i = 0;
    long long sum = 0;
    for (auto _ : state) {
        const int b = i % Blocks;
        const int e = (i / Blocks) % EntriesPerBlock;
        sum += config->value(keys.at(e), blocks.at(b), fallback)->toInt();
        ++i;
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_ConfigLookup)->Iterations(1000000);

} // namespace

BENCHMARK_MAIN();
