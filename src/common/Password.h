#pragma once
#include <QString>

// Operator passwords are stored as salted Argon2id hashes, never as text.
namespace Password {

// A fresh hash of the password (libsodium's crypto_pwhash_str, interactive
// limits). Empty when hashing fails (out of memory).
QString Hash(const QString& password);

// True when the stored value is one of our hashes.
bool IsHash(const QString& stored);

enum class Check { Wrong, Right, RightButPlain };
// Older files hold the password itself: it is compared once, exactly, and
// the caller rewrites it as a hash (RightButPlain).
Check Verify(const QString& stored, const QString& typed);

} // namespace Password
