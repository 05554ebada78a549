#include "TavoCore/qt/PColor.h"

#include <algorithm>
#include <cmath>

namespace {

int hexDigit(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

// The byte of the hex digit pair at index i, or -1.
int hexByte(const QString &text, qsizetype i)
{
    const int high = hexDigit(text.at(i));
    const int low = hexDigit(text.at(i + 1));
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

void appendHexByte(QString &out, int value)
{
    static const char digits[] = "0123456789ABCDEF";
    value &= 0xFF;
    out.append(QLatin1Char(digits[value >> 4]));
    out.append(QLatin1Char(digits[value & 0xF]));
}

float hlsComponent(float m1, float m2, float hue)
{
    if (hue > 360)
        hue -= 360;
    else if (hue < 0)
        hue += 360;
    if (hue < 60)
        return m1 + (m2 - m1) * hue / 60;
    if (hue < 180)
        return m2;
    if (hue < 240)
        return m1 + (m2 - m1) * (240 - hue) / 60;
    return m1;
}

} // namespace

int PColor::byteValue(float component)
{
    const float scaled = component * 255.0f;
    // Values an int cannot hold (and NaN) have no byte value.
    if (!(std::fabs(scaled) < 2.0e9f))
        return 0;
    return int(scaled) % 256;
}

PColor::PColor(float red, float green, float blue, float alpha)
{
    setRgbF(red, green, blue, alpha);
}

PColor::PColor(const QString &text)
{
    fromHex(text);
}

void PColor::setRgbF(float red, float green, float blue, float alpha)
{
    m_red = red;
    m_green = green;
    m_blue = blue;
    m_alpha = alpha;
    updateHls();
}

void PColor::setRgbaI(unsigned red, unsigned green, unsigned blue, unsigned alpha)
{
    setRgbF(float(red & 0xFF) / 255, float(green & 0xFF) / 255, float(blue & 0xFF) / 255,
            float(alpha & 0xFF) / 255);
}

void PColor::setRgb(quint32 argb)
{
    setRgbaI((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, argb >> 24);
}

void PColor::setHls(float hue, float lightness, float saturation, float alpha)
{
    m_hue = hue;
    m_lightness = lightness;
    m_saturation = saturation;
    m_alpha = alpha;
    const float m2 = lightness <= 0.5f ? lightness * (1 + saturation)
                                       : lightness + saturation - lightness * saturation;
    if (saturation == 0) {
        m_red = m_green = m_blue = lightness;
        return;
    }
    const float m1 = 2 * lightness - m2;
    m_red = hlsComponent(m1, m2, hue + 120);
    m_green = hlsComponent(m1, m2, hue);
    m_blue = hlsComponent(m1, m2, hue - 120);
}

void PColor::setRedI(int value)
{
    m_red = float(value) / 255;
    updateHls();
}

void PColor::setGreenI(int value)
{
    m_green = float(value) / 255;
    updateHls();
}

void PColor::setBlueI(int value)
{
    m_blue = float(value) / 255;
    updateHls();
}

void PColor::setAlphaI(int value)
{
    m_alpha = float(value) / 255;
}

void PColor::setRedF(float value)
{
    m_red = value;
    updateHls();
}

void PColor::setGreenF(float value)
{
    m_green = value;
    updateHls();
}

void PColor::setBlueF(float value)
{
    m_blue = value;
    updateHls();
}

void PColor::setAlphaF(float value)
{
    m_alpha = value;
}

void PColor::getRgbaF(float *red, float *green, float *blue, float *alpha) const
{
    *red = m_red;
    *green = m_green;
    *blue = m_blue;
    *alpha = m_alpha;
}

quint32 PColor::argb() const
{
    return ((quint32(alphaI()) * 256 + quint32(redI())) * 256 + quint32(greenI())) * 256
            + quint32(blueI());
}

QString PColor::rgbHex() const
{
    QString out;
    out.reserve(6);
    appendHexByte(out, redI());
    appendHexByte(out, greenI());
    appendHexByte(out, blueI());
    return out;
}

QString PColor::rgbaHex() const
{
    QString out;
    out.reserve(8);
    appendHexByte(out, alphaI());
    out.append(rgbHex());
    return out;
}

bool PColor::fromHex(const QString &text)
{
    QString t = text.toUpper();
    if (t.size() == 9 || t.size() == 7) {
        if (!t.startsWith(u'#'))
            return false;
        t.remove(0, 1);
    }
    int alpha = -1;
    if (t.size() == 8) {
        alpha = hexByte(t, 0);
        if (alpha < 0)
            return false;
        t.remove(0, 2);
    }
    if (t.size() != 6)
        return false;
    const int red = hexByte(t, 0);
    const int green = hexByte(t, 2);
    const int blue = hexByte(t, 4);
    if (red < 0 || green < 0 || blue < 0)
        return false;
    // Nothing is changed before the whole text has been read.
    if (alpha >= 0)
        m_alpha = float(alpha) / 255;
    m_red = float(red) / 255;
    m_green = float(green) / 255;
    m_blue = float(blue) / 255;
    updateHls();
    return true;
}

void PColor::updateHls()
{
    const float maxValue = std::max({m_red, m_green, m_blue});
    const float minValue = std::min({m_red, m_green, m_blue});
    m_lightness = (maxValue + minValue) / 2;
    if (maxValue == minValue) {
        m_saturation = 0;
        m_hue = 0;
        return;
    }
    const float delta = maxValue - minValue;
    m_saturation = m_lightness <= 0.5f ? delta / (maxValue + minValue) : delta / (2 - maxValue - minValue);
    const float rc = (maxValue - m_red) / delta;
    const float gc = (maxValue - m_green) / delta;
    const float bc = (maxValue - m_blue) / delta;
    float hue;
    if (m_red == maxValue)
        hue = bc - gc;
    else if (m_green == maxValue)
        hue = 2 + rc - bc;
    else
        hue = 4 + gc - rc;
    hue *= 60;
    if (hue < 0)
        hue += 360;
    m_hue = hue;
}
