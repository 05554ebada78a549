#pragma once
// The colour value: red, green, blue and alpha as fractions, with the hue
// (degrees), lightness and saturation of the same colour kept alongside.

#include <QString>

class PColor
{
public:
    PColor() = default;
    PColor(float red, float green, float blue, float alpha);
    // A six-digit (RRGGBB) or eight-digit (AARRGGBB) hex text, "#" allowed.
    // What the text does not give starts as transparent black.
    explicit PColor(const QString &text);

    void setRgbF(float red, float green, float blue, float alpha);
    void setRgbaI(unsigned red, unsigned green, unsigned blue, unsigned alpha);
    // 0xAARRGGBB
    void setRgb(quint32 argb);
    void setHls(float hue, float lightness, float saturation, float alpha);

    void setRedI(int value);
    void setGreenI(int value);
    void setBlueI(int value);
    void setAlphaI(int value);
    void setRedF(float value);
    void setGreenF(float value);
    void setBlueF(float value);
    void setAlphaF(float value);

    // Byte values: the component times 255, truncated, modulo 256 with the
    // sign of the component (components are not clamped).
    int redI() const { return byteValue(m_red); }
    int greenI() const { return byteValue(m_green); }
    int blueI() const { return byteValue(m_blue); }
    int alphaI() const { return byteValue(m_alpha); }

    float redF() const { return m_red; }
    float greenF() const { return m_green; }
    float blueF() const { return m_blue; }
    float alphaF() const { return m_alpha; }
    float hue() const { return m_hue; }
    float lightness() const { return m_lightness; }
    float saturation() const { return m_saturation; }

    void getRgbaF(float *red, float *green, float *blue, float *alpha) const;
    quint32 argb() const;
    QString rgbHex() const;
    QString rgbaHex() const; // AARRGGBB, alpha first

    // Parses a text as the constructor does; on failure nothing changes.
    bool fromHex(const QString &text);

private:
    static int byteValue(float component);
    void updateHls();

    float m_red = 0;
    float m_green = 0;
    float m_blue = 0;
    float m_alpha = 0;
    float m_hue = 0;
    float m_lightness = 0;
    float m_saturation = 0;
};
