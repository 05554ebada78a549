#include "TavoGeomCore/meta/metaObjBinData.h"

#include <QFile>

#include <cmath>
#include <vector>

namespace S = metaTreeStore;

const char metaBinDataAlphabet[] =
        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ,;.:-_#'+*~!$%&/(){}=?";

namespace {

struct DecodingTable {
    uint8_t map[256] = {};
    DecodingTable()
    {
        for (int i = 0; metaBinDataAlphabet[i]; ++i)
            map[uint8_t(metaBinDataAlphabet[i])] = uint8_t(i);
    }
};

} // namespace

const uint8_t *metaBinDataDecodingTable()
{
    static const DecodingTable table; // thread-safe first use
    return table.map;
}

int metaTreeRegroupedCount(int inputWidth, int inputCount, int outputWidth)
{
    if (inputWidth > outputWidth)
        return int(std::ceil(double(inputWidth) / double(outputWidth) * inputCount));
    return inputWidth * inputCount / outputWidth;
}

void metaTreeRegroupBits(const uint8_t *input, int inputWidth, int inputCount, uint8_t *output,
                         int outputWidth, int &outputCount, const uint8_t *inputTable,
                         const uint8_t *outputTable, int outputCapacity)
{
    metaBinDataDecodingTable();
    outputCount = metaTreeRegroupedCount(inputWidth, inputCount, outputWidth);
    const int produce = std::min(outputCount, outputCapacity);
    uint32_t bits = 0;
    int available = 0;
    int in = 0;
    const uint32_t outputMask = (1u << outputWidth) - 1;
    const uint32_t inputMask = (1u << inputWidth) - 1;
    for (int out = 0; out < produce; ++out) {
        while (available < outputWidth) {
            uint32_t symbol = 0; // past the input: zero bits
            if (in < inputCount) {
                symbol = input[in++];
                if (inputTable)
                    symbol = inputTable[symbol];
            }
            bits = (bits << inputWidth) | (symbol & inputMask);
            available += inputWidth;
        }
        available -= outputWidth;
        const uint8_t value = uint8_t((bits >> available) & outputMask);
        output[out] = outputTable ? outputTable[value] : value;
    }
}

void metaObjBinDataC::setData(const void *bytes, int size, int code)
{
    if (!m_node)
        return;
    if (size < 0)
        size = 0;
    // Content of the same shape is rewritten in place, so that nodes other
    // code holds (the node index of references) stay valid.
    metaTreePtrT first = m_node->firstChild;
    const bool sameShape = size > 0 && S::nameEquals(first, QStringLiteral("CODE"))
                           && S::nameEquals(first->next, QStringLiteral("SIZE"))
                           && first->next->next
                           && S::nameEquals(first->next->next, QStringLiteral("DATA"))
                           && !first->next->next->next;
    if (!sameShape)
        S::clearChildren(m_node);
    CODE(code);
    SIZE(size);
    if (size == 0)
        return;
    int count = 0;
    const int symbols = metaTreeRegroupedCount(8, size, 6);
    QByteArray text(symbols, Qt::Uninitialized);
    metaTreeRegroupBits(static_cast<const uint8_t *>(bytes), 8, size,
                        reinterpret_cast<uint8_t *>(text.data()), 6, count, nullptr,
                        reinterpret_cast<const uint8_t *>(metaBinDataAlphabet), symbols);
    DATA(mzComStringC(QString::fromLatin1(text)));
}

int metaObjBinDataC::getData(void *buffer, int capacity)
{
    const int size = SIZE();
    if (size <= 0 || capacity < size)
        return -1;
    const QByteArray text = DATA().qString().toLatin1();
    int count = 0;
    metaTreeRegroupBits(reinterpret_cast<const uint8_t *>(text.constData()), 6, int(text.size()),
                        static_cast<uint8_t *>(buffer), 8, count, metaBinDataDecodingTable(), nullptr,
                        size);
    return std::min(count, size);
}

bool metaObjBinDataC::readFromFile(const mzComStringC &path)
{
    QFile file(path.qString());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 length = file.size();
    if (length > INT32_MAX)
        return false;
    const QByteArray bytes = file.read(length);
    setData(bytes.constData(), int(bytes.size()), 0);
    return bytes.size() == length;
}

bool metaObjBinDataC::writeToFile(const mzComStringC &path)
{
    const int size = SIZE();
    if (size <= 0)
        return false;
    std::vector<uint8_t> buffer(size_t(size), 0);
    const int decoded = getData(buffer.data(), size);
    if (decoded < 0)
        return false;
    QFile file(path.qString());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(reinterpret_cast<const char *>(buffer.data()), size) == size;
}
