// Both online stores' search replies: RapidJSON and our reading of its tree.
#include "catalogue/LookupReplies.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));

    const auto first = LookupReplies::ReadFirstStore(body, QStringLiteral("http://127.0.0.1:9/pictures/"));
    const auto unserved = LookupReplies::ReadFirstStore(body, QString());
    // the picture service decides picture addresses, nothing else
    if (first.has_value() != unserved.has_value())
        abort();
    if (first) {
        if (first->size() != unserved->size())
            abort();
        for (qsizetype i = 0; i < first->size(); ++i) {
            if (!unserved->at(i).picUrl.isEmpty() || first->at(i).name != unserved->at(i).name)
                abort();
            const QString& pic = first->at(i).picUrl;
            if (!pic.isEmpty() && !pic.startsWith(QStringLiteral("http://127.0.0.1:9/pictures/s/")))
                abort();
        }
    }

    (void)LookupReplies::ReadSecondStore(body);
    return 0;
}
