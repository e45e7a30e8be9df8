// What a page's scripts say of its game (the page's scheme and host, f, the
// movie's percentage, its title and the address of the movie it plays),
// and an address a download is sent on to: a game file's address is on the
// page's own scheme, host and port, holds no control character, and reads
// back so; a movie offered is an http or https address with a host; a
// redirect is followed only on the same host without a weaker scheme.
#include "FuzzInput.h"
#include "browser/GameDownloadCheck.h"

namespace {

std::optional<QString> Field(const QByteArray& bytes)
{
    // A lone "\x7f" stands for a value the page did not define.
    if (bytes == "\x7f")
        return std::nullopt;
    return QString::fromUtf8(bytes);
}

bool HasControl(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    return false;
}

void CheckGameFile(const GamePageFacts& facts)
{
    const DownloadDecision decision = CheckGameDownload(facts);
    if (decision.kind != DownloadDecision::Offer) {
        CHECK(decision.gameFileUrl.isEmpty());
        return;
    }
    CHECK(facts.protocol == QStringLiteral("http:") || facts.protocol == QStringLiteral("https:"));
    // Only a host that a page's address can have: location.host gives no other.
    const QUrl page(*facts.protocol + QStringLiteral("//") + *facts.host + QLatin1Char('/'), QUrl::StrictMode);
    if (!page.isValid() || page.host().isEmpty() || page.path() != QStringLiteral("/") || page.hasQuery()
        || page.hasFragment() || !page.userInfo().isEmpty())
        return;
    CHECK(!HasControl(decision.gameFileUrl));
    const QUrl file(decision.gameFileUrl);
    CHECK(file.isValid());
    CHECK(file.scheme() == page.scheme());
    CHECK(file.host() == page.host());
    CHECK(file.port() == page.port());
    CHECK(file.userInfo().isEmpty());
    // As the engine gets it.
    const QUrl sent = QUrl::fromEncoded(file.toEncoded());
    CHECK(sent.scheme() == page.scheme() && sent.host() == page.host() && sent.port() == page.port());
}

void CheckMovie(const GamePageFacts& facts)
{
    const DownloadDecision decision = CheckMovieDownload(facts);
    if (decision.kind != DownloadDecision::Offer) {
        CHECK(decision.gameFileUrl.isEmpty());
        return;
    }
    CHECK(facts.protocol == QStringLiteral("http:") || facts.protocol == QStringLiteral("https:"));
    CHECK(!HasControl(decision.gameFileUrl));
    const QUrl movie(decision.gameFileUrl);
    CHECK(movie.isValid());
    CHECK(movie.scheme() == QStringLiteral("http") || movie.scheme() == QStringLiteral("https"));
    CHECK(!movie.host().isEmpty());
    const QString name = MovieDownloadName(facts.title.value_or(QString()), decision.gameFileUrl);
    CHECK(name.toUtf8().size() <= 32);
    if (!facts.title.value_or(QString()).trimmed().isEmpty())
        CHECK(!name.isEmpty());
}

void CheckRedirect(const QUrl& from, const QUrl& to)
{
    if (!GameFileRedirectAllowed(from, to))
        return;
    const int before = from.scheme() == QStringLiteral("https") ? 2 : from.scheme() == QStringLiteral("http") ? 1 : 0;
    const int after = to.scheme() == QStringLiteral("https") ? 2 : to.scheme() == QStringLiteral("http") ? 1 : 0;
    CHECK(before > 0 && after >= before);
    CHECK(!to.host().isEmpty());
    CHECK(to.host(QUrl::FullyEncoded).toLower() == from.host(QUrl::FullyEncoded).toLower());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QList<QByteArray> fields = fuzz::Fields(data, size, 7);
    GamePageFacts facts;
    facts.protocol = Field(fields[0]);
    facts.host = Field(fields[1]);
    facts.f = Field(fields[2]);
    bool number = false;
    const double percent = QString::fromUtf8(fields[3]).toDouble(&number);
    if (number)
        facts.percent = percent;
    facts.title = Field(fields[4]);
    facts.movie = Field(fields[5]);
    facts.movieReady = true;
    CheckGameFile(facts);
    CheckMovie(facts);
    if (const auto offered = CheckGameDownload(facts); offered.kind == DownloadDecision::Offer)
        CheckRedirect(QUrl(offered.gameFileUrl), QUrl(QString::fromUtf8(fields[6])));
    CheckRedirect(QUrl(QString::fromUtf8(fields[5])), QUrl(QString::fromUtf8(fields[6])));
    return 0;
}
