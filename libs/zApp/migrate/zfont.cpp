#include "zApp/migrate/zfont.h"

zFont::~zFont() = default;
