#include "TavoGeomCore/meta/metaInterfaceRegistry.h"

#include "TavoCore/mzcom/mzComCritSec.h"

#include <algorithm>

namespace {
mzComCritSecC s_registryLock;
}

void metaInterfaceRegistry::create(metaInterfaceRegistry **registry)
{
    mzComCritSecLocker locker(s_registryLock);
    if (!*registry)
        *registry = new metaInterfaceRegistry;
    ++(*registry)->m_uses;
}

void metaInterfaceRegistry::release(metaInterfaceRegistry **registry)
{
    mzComCritSecLocker locker(s_registryLock);
    if (*registry && --(*registry)->m_uses <= 0) {
        delete *registry;
        *registry = nullptr;
    }
}

void metaInterfaceRegistry::registerHelper(const mzComStringC &key, metaObjectInterfaceHlpC *helper,
                                           int priority)
{
    mzComCritSecLocker locker(s_registryLock);
    const QString k = key.toQString();
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), k,
                               [](const Entry &e, const QString &key) { return e.key < key; });
    if (it != m_entries.end() && it->key == k) {
        if (priority > it->priority) {
            it->helper = helper;
            it->priority = priority;
        }
        return;
    }
    m_entries.insert(it, Entry{k, helper, priority});
}

void metaInterfaceRegistry::unregisterHelper(metaObjectInterfaceHlpC *helper)
{
    mzComCritSecLocker locker(s_registryLock);
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [helper](const Entry &e) { return e.helper == helper; }),
                    m_entries.end());
}

metaObjectInterfaceHlpC *metaInterfaceRegistry::lookup(const QString &key) const
{
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                               [](const Entry &e, const QString &key) { return e.key < key; });
    return it != m_entries.end() && it->key == key ? it->helper : nullptr;
}

metaObjectVirtualDataBaseC *metaInterfaceRegistry::findHelper(metaInterfaceRegistry *registry, const QString &key)
{
    if (key.isEmpty())
        return nullptr;
    metaObjectInterfaceHlpC *helper = nullptr;
    {
        mzComCritSecLocker locker(s_registryLock);
        if (registry)
            helper = registry->lookup(key);
    }
    return helper ? helper->prototype() : nullptr;
}

bool metaInterfaceRegistry::knows(metaInterfaceRegistry *registry, const QString &key)
{
    if (key.isEmpty())
        return false;
    mzComCritSecLocker locker(s_registryLock);
    return registry && registry->lookup(key);
}
