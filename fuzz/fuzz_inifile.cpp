// The settings files: whatever a file holds, reading it, writing a key into
// it and removing the key again. The file is written anew for every input.
#include "platform/IniFile.h"

#include "ScratchFile.h"

#include <QFile>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

namespace {

// The program's section names are fixed words; keys are anything (operator names).
QString SectionName(FuzzedDataProvider& in)
{
    static const char* const kSections[] = {"repeat", "db", "login", "WARNING", "holiday", "app"};
    return QString::fromLatin1(in.PickValueInArray(kSections));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const QString section = SectionName(in);
    const QString key = QString::fromStdString(in.ConsumeRandomLengthString(32));
    const QString value = QString::fromStdString(in.ConsumeRandomLengthString(64));
    const std::string contents = in.ConsumeRemainingBytesAsString();

    if (Ini::UnescapeKey(Ini::EscapeKey(key)) != key)
        abort();

    const QString path = ScratchFile(QStringLiteral("cfg.ini"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            abort();
        file.write(contents.data(), qint64(contents.size()));
    }
    const QString fallback = QStringLiteral("\x01missing");
    (void)Ini::Read(path, section, key, fallback);

    if (!Ini::Write(path, section, key, value))
        abort();
    // a value is one line, trimmed
    QString stored = value;
    stored.replace(u'\r', u' ').replace(u'\n', u' ');
    if (Ini::Read(path, section, key, fallback) != stored.trimmed())
        abort();
    if (!Ini::Remove(path, section, key))
        abort();
    return 0;
}
