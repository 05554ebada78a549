#include "TavoCore/mzcom/scrvbs/vbsmodul.h"

unsigned mzScriptModulPropertiesC::get(const mzComStringC &key, mzComVariantC &out) const
{
    PReadSpinLocker guard(&m_lock);
    auto it = m_values.constFind(key.toQString());
    if (it == m_values.constEnd())
        return 1;
    out = it.value();
    return 0;
}

unsigned mzScriptModulPropertiesC::set(const mzComStringC &key, const mzComVariantC &value)
{
    const QVariant stored = value.toQVariant();
    PWriteSpinLocker guard(&m_lock);
    m_values.insert(key.toQString(), stored);
    return 0;
}
