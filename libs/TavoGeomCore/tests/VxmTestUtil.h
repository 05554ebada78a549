#pragma once
// Helpers of the VXM tests and the VXM benchmark: token texts packed into
// zip archives, a receiver that writes down what the parser reports, and a
// generated model of any size.

#include "TavoCore/tests/zipTestSupport.h"
#include "TavoGeomCore/importlib/VXMParserObserverI.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cmath>

namespace vxmtest {

// A VXM file: the token text as the archive's only entry (deflated unless
// told otherwise), optionally followed by further entries.
inline QByteArray vxmArchive(const QByteArray &text, int method = 8, const QList<QByteArray> &moreEntries = {})
{
    ziptest::Archive archive;
    archive.entries.append(ziptest::Entry("model.txt", text, method));
    int n = 0;
    for (const QByteArray &more : moreEntries)
        archive.entries.append(ziptest::Entry("more" + QByteArray::number(++n) + ".txt", more, method));
    return archive.build();
}

// Seven significant digits, and no "-0".
inline QString number(double v)
{
    return QString::number(v == 0 ? 0.0 : v, 'g', 7);
}

inline QString point(const vectorC3d &p)
{
    return QStringLiteral("(%1,%2,%3)").arg(number(p.x), number(p.y), number(p.z));
}

inline QString colour(const PColor &c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(number(c.redF()), number(c.greenF()), number(c.blueF()),
                                                  number(c.alphaF()));
}

// The 12 numbers of a placement as a VXM file gives them: column by column.
inline QString matrix(const matrixC4x4 &m)
{
    QStringList values;
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 3; ++r)
            values << number(m(r, c));
    }
    return values.join(QLatin1Char(' '));
}

inline QString texts(const QHash<QString, QString> &hash)
{
    QStringList keys = hash.keys();
    keys.sort();
    QStringList out;
    for (const QString &k : keys)
        out << k + QLatin1Char('=') + hash.value(k);
    return out.join(QLatin1Char(','));
}

// Writes down every call, one line each, in a compact form that tests
// compare with expected traces.
class RecordingObserver : public VXMParserObserverI
{
public:
    void beginPart() override { calls << QStringLiteral("begin"); }
    void endPart() override { calls << QStringLiteral("end"); }
    void addTriangle(const vectorC3d &a, const vectorC3d &b, const vectorC3d &c, const PColor *color) override
    {
        calls << QStringLiteral("tri %1 %2 %3%4")
                     .arg(point(a), point(b), point(c), color ? QLatin1Char(' ') + colour(*color) : QString());
    }
    void setName(const QString &name) override { calls << QStringLiteral("name ") + name; }
    void setId(const QString &id) override { calls << QStringLiteral("id ") + id; }
    void setColor(const PColor &color) override { calls << QStringLiteral("color ") + colour(color); }
    void addThreadLine(const matrixC4x4 &placement, double length, double diameter, double diameter2, bool kindFlag,
                       double startOffset, double endOffset, double pitch, double radius1, double radius2) override
    {
        calls << QStringLiteral("thread [%1] len %2 d %3 %4 kind %5 offsets %6 %7 pitch %8 radii %9 %10")
                     .arg(matrix(placement), number(length), number(diameter), number(diameter2))
                     .arg(int(kindFlag))
                     .arg(number(startOffset), number(endOffset), number(pitch), number(radius1), number(radius2));
    }
    void addLabels(const vectorC3d &position, const QList<vectorC3d> &points,
                   const QHash<QString, QString> &firstTexts, const QHash<QString, QString> &secondTexts) override
    {
        QStringList leader;
        for (const vectorC3d &p : points)
            leader << point(p);
        calls << QStringLiteral("label %1 [%2] {%3} {%4}")
                     .arg(point(position), leader.join(QLatin1Char(' ')), texts(firstTexts), texts(secondTexts));
    }
    void addAttribute(const QString &name, const QString &value) override
    {
        calls << QStringLiteral("attr %1=%2").arg(name, value);
    }
    void setFeatureEdges(const QList<int> &indices, const QList<vectorC3d> &points) override
    {
        QStringList ids;
        for (int i : indices)
            ids << QString::number(i);
        QStringList pts;
        for (const vectorC3d &p : points)
            pts << point(p);
        calls << QStringLiteral("edges [%1] points [%2]").arg(ids.join(QLatin1Char(' ')), pts.join(QLatin1Char(' ')));
    }
    void addInstance(int partNumber, const matrixC4x4 &placement, const matrixC4x4 &explodedPlacement) override
    {
        calls << QStringLiteral("inst %1 [%2] [%3]").arg(partNumber).arg(matrix(placement), matrix(explodedPlacement));
    }
    void setUnitFactor(double factor) override { calls << QStringLiteral("unit ") + number(factor); }

    // Only the calls that start with one of the prefixes.
    QStringList only(const QStringList &prefixes) const
    {
        QStringList out;
        for (const QString &c : calls) {
            for (const QString &p : prefixes) {
                if (c.startsWith(p)) {
                    out << c;
                    break;
                }
            }
        }
        return out;
    }

    QStringList calls;
};

// A model of `parts` parts, each a closed tube of about `trianglesPerPart`
// triangles (a torus grid, so every vertex is shared by six triangles), with
// feature edges along one seam, placed by `instances` instances on a grid.
inline QByteArray generatedModel(int parts, int trianglesPerPart, int instances)
{
    const int rings = qMax(3, int(std::sqrt(trianglesPerPart / 2.0)));
    const int segments = qMax(3, trianglesPerPart / (2 * rings));
    QByteArray text;
    text.reserve(qsizetype(parts) * trianglesPerPart * 40);
    for (int p = 0; p < parts; ++p) {
        const double big = 50.0 + 5 * p;
        const double small = 10.0 + p;
        text += "P{N{\"Teil" + QByteArray::number(p) + "\"} C{" + QByteArray::number(40 * p % 256) + " 120 200 255}";
        text += " MID{\"part%20" + QByteArray::number(p) + "\"} U{1} PL{";
        for (int r = 0; r < rings; ++r) {
            const double u = 2 * M_PI * r / rings;
            for (int s = 0; s < segments; ++s) {
                const double v = 2 * M_PI * s / segments;
                const double w = big + small * std::cos(v);
                if (r || s)
                    text += ' ';
                text += QByteArray::number(w * std::cos(u), 'g', 7) + ' ' + QByteArray::number(w * std::sin(u), 'g', 7) +
                        ' ' + QByteArray::number(small * std::sin(v), 'g', 7);
            }
        }
        text += "} FL3{";
        for (int r = 0; r < rings; ++r) {
            for (int s = 0; s < segments; ++s) {
                const int a = r * segments + s;
                const int b = ((r + 1) % rings) * segments + s;
                const int c = ((r + 1) % rings) * segments + (s + 1) % segments;
                const int d = r * segments + (s + 1) % segments;
                if (r || s)
                    text += ' ';
                text += QByteArray::number(a) + ' ' + QByteArray::number(b) + ' ' + QByteArray::number(c) + ' ' +
                        QByteArray::number(a) + ' ' + QByteArray::number(c) + ' ' + QByteArray::number(d);
            }
        }
        text += "} LLF{";
        for (int r = 0; r < rings; ++r) {
            if (r)
                text += ' ';
            text += QByteArray::number(r * segments) + ' ' + QByteArray::number(((r + 1) % rings) * segments);
        }
        text += "}}\n";
    }
    for (int i = 0; i < instances; ++i) {
        const QByteArray x = QByteArray::number(150 * (i % 8));
        const QByteArray y = QByteArray::number(150 * (i / 8));
        text += "S{N{\"i" + QByteArray::number(i) + "\"} M{" + QByteArray::number(i % qMax(parts, 1)) +
                " 1 0 0 0 1 0 0 0 1 " + x + ' ' + y + " 0} ME{0 1 0 0 0 1 0 0 0 1 " + x + ' ' + y + " 100}}\n";
    }
    return text;
}

} // namespace vxmtest
