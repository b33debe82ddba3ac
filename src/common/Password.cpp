/*
 * Hashes passwords with libsodium and checks typed ones against the stored value. Hashing and hash
 * checks both wait on one library initialisation, and the stored value's prefix decides how it is
 * compared.
 */
#include "Password.h"

#include <sodium.h>

namespace {
bool Ready()
{
    // The static runs sodium_init once; it returns 1 when already initialised, hence >= 0.
    static const bool ready = sodium_init() >= 0;
    return ready;
}
} // namespace

QString Password::Hash(const QString& password)
{
    if (!Ready())
        return QString();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // Each call draws a new salt, so equal passwords give different hashes: compare through
    // Verify, not by string.
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return QString();
    return QString::fromLatin1(out);
}

bool Password::IsHash(const QString& stored)
{
    return stored.startsWith(QLatin1String(crypto_pwhash_STRPREFIX));
}

Password::Check Password::Verify(const QString& stored, const QString& typed)
{
    if (!IsHash(stored))
        return stored == typed ? Check::RightButPlain : Check::Wrong;
    if (!Ready())
        return Check::Wrong;
    const QByteArray hash = stored.toLatin1();
    const QByteArray utf8 = typed.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), utf8.constData(),
                                    static_cast<unsigned long long>(utf8.size())) == 0
        ? Check::Right
        : Check::Wrong;
}
