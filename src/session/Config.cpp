/*
 * Reads and writes settings through Ini; the CfgKey overloads unpack the key and pass to the
 * section-based ones, and the numeric readers convert what Text returns.
 */
#include "Config.h"

#include "common/TextRules.h"
#include "platform/IniFile.h"

QString CfgIni::Text(const char* section, const QString& key, const QString& fallback, int readLength) const
{
    QString value = Ini::Read(m_path, QString::fromUtf8(section), key, fallback);
    // A readLength of 9 keeps at most 8 characters; zero or less turns the cut off. The fallback
    // is cut the same way.
    if (readLength > 0 && value.size() > readLength - 1)
        value.truncate(readLength - 1);
    return value;
}

QString CfgIni::Text(const CfgKey& key) const
{
    return Text(key.section, QString::fromUtf8(key.key), QString::fromUtf8(key.fallback), key.readLength);
}

int CfgIni::Int(const CfgKey& key) const { return NumericTextInt(Text(key)); }

double CfgIni::Decimal(const CfgKey& key) const { return DecimalText(Text(key)); }

bool CfgIni::Write(const char* section, const QString& key, const QString& value) const
{
    return Ini::Write(m_path, QString::fromUtf8(section), key, value);
}

bool CfgIni::Write(const CfgKey& key, const QString& value) const
{
    return Write(key.section, QString::fromUtf8(key.key), value);
}
