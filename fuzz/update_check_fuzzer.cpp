// The server's reply, the check address, the running version and the
// machine code: the version entry of any reply is the text between the
// first "CurrentVersion=" and the ";" after it; the request carries the
// version and the machine code byte for byte, in a query that nothing in
// them can break up, and QUrl sends that query as it was built.
#include "FuzzInput.h"
#include "services/UpdateCheck.h"

#include <QUrl>

namespace {

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Bytes a query value may hold and still mean only itself: letters, digits,
// "-._~!$'()*,;:@/?" and "%" before two hexadecimal digits.
bool PlainQueryValue(const QByteArray& value)
{
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '%') {
            if (i + 2 >= value.size() || !IsHex(value[i + 1]) || !IsHex(value[i + 2]))
                return false;
            i += 2;
        } else if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                     || QByteArrayView("-._~!$'()*,;:@/?").contains(c))) {
            return false;
        }
    }
    return true;
}

void CheckVersionEntry(const QByteArray& reply)
{
    static const QByteArray marker = "CurrentVersion=";
    const std::optional<QByteArray> version = VersionEntry(reply);
    const qsizetype first = reply.indexOf(marker);
    if (!version) {
        CHECK(first < 0 || reply.indexOf(';', first + marker.size()) < 0);
        return;
    }
    CHECK(first >= 0);
    CHECK(!version->contains(';'));
    CHECK(reply.mid(first, marker.size() + version->size() + 1) == marker + *version + ';');
}

void CheckAddress(const QByteArray& checkUrl, const QByteArray& softVersion, const QByteArray& machineCode)
{
    const QByteArray address = UpdateCheckAddress(checkUrl.toStdString(), softVersion.toStdString(), machineCode.toStdString());
    CHECK(address.startsWith(checkUrl));
    const QByteArray query = address.mid(checkUrl.size());
    CHECK(query.startsWith("?var="));
    const qsizetype mac = query.indexOf("&MAC=");
    CHECK(mac >= 0);
    const QByteArray var = query.mid(5, mac - 5), code = query.mid(mac + 5);
    CHECK(PlainQueryValue(var));
    CHECK(PlainQueryValue(code));
    CHECK(QByteArray::fromPercentEncoding(var) == softVersion);
    CHECK(QByteArray::fromPercentEncoding(code) == machineCode);

    // What goes out is the address as QUrl reads it, when it can.
    if (checkUrl.contains('?') || checkUrl.contains('#'))
        return;
    const QUrl url = QUrl::fromEncoded(address);
    if (!url.isValid())
        return;
    CHECK(url.query(QUrl::FullyEncoded).toLatin1() == query.mid(1));
    const QByteArray sent = url.toEncoded();
    CHECK(sent.endsWith(query));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QList<QByteArray> fields = fuzz::Fields(data, size, 4);
    CheckVersionEntry(fields[0]);
    CheckAddress(fields[1], fields[2], fields[3]);
    return 0;
}
