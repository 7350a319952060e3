// Scenes of the shared pieces: the empty states, the status badges and the
// app icons.
#include "app_icon_view.h"
#include "empty_state_view.h"
#include "gallery.h"
#include "icon_cache.h"
#include "recording_icon_fetcher.h"
#include "spin_until.h"
#include "status_badge.h"

#include <QHBoxLayout>

#include <gtest/gtest.h>

namespace brindlecap::test {
namespace {

const QSize kEmptyStateSize(720, 440);

// Scenes are saved under "empty-" plus the given name, so "noDevice" becomes "empty-noDevice". The
// builder holds content by reference; callers pass a temporary, which lives until this call
// returns, so the builder must not be kept beyond it.
void shootEmptyState(const QString &scene, const EmptyStateContent &content)
{
    shootScene(QStringLiteral("empty-") + scene, kEmptyStateSize,
               [&content] { return std::make_unique<EmptyStateView>(content, [] {}); });
}

// A small window around one widget, so that the screenshot shows it on the
// window background.
std::unique_ptr<QWidget> framed(QWidget *content)
{
    auto frame = std::make_unique<QWidget>();
    auto *layout = new QHBoxLayout(frame.get());
    layout->setContentsMargins(8, 8, 8, 8);
    // Adding the widget to the layout makes it a child of the frame, which then owns the raw
    // pointer passed in. AlignCenter keeps the widget at its own size instead of stretching it
    // over the window.
    layout->addWidget(content, 0, Qt::AlignCenter);
    return frame;
}

TEST(GalleryFoundation, EmptyStateNoDevice)
{
    shootEmptyState(QStringLiteral("noDevice"), emptyStateContent(EmptyStateView::NoDevice{}, false));
}

TEST(GalleryFoundation, EmptyStateError)
{
    shootEmptyState(QStringLiteral("error"),
                    emptyStateContent(EmptyStateView::Error{QStringLiteral(
                                          "The device was disconnected. Reconnect it and refresh.")},
                                      true));
}

TEST(GalleryFoundation, EmptyStateWaitingForTrust)
{
    shootEmptyState(QStringLiteral("waitingForTrust"), emptyStateContent(EmptyStateView::WaitingForTrust{}, false));
}

TEST(GalleryFoundation, EmptyStateLoading)
{
    shootEmptyState(QStringLiteral("loading"), emptyStateContent(EmptyStateView::Loading{}, false));
}

TEST(GalleryFoundation, EmptyStateNoApps)
{
    shootEmptyState(QStringLiteral("noApps"), noAppsContent());
}

TEST(GalleryFoundation, EmptyStateNothingHere)
{
    shootEmptyState(QStringLiteral("nothingHere"), nothingHereContent(AppTab::notOnHomeScreen()));
}

TEST(GalleryFoundation, EmptyStateSearchEmpty)
{
    shootEmptyState(QStringLiteral("searchEmpty"), searchEmptyContent(QStringLiteral("flashlight")));
}

class GalleryBadge : public ::testing::TestWithParam<Staleness>
{
};

TEST_P(GalleryBadge, Shows)
{
    const Staleness status = GetParam();
    shootScene(QStringLiteral("badge-") + stalenessName(status), QSize(140, 36),
               [status] { return framed(new StatusBadge(status)); });
}

// The names become part of the test names, where googletest accepts only ASCII letters, digits and
// underscores and no duplicates.
INSTANTIATE_TEST_SUITE_P(Statuses, GalleryBadge, ::testing::ValuesIn(allStaleness()),
                         [](const auto &info) { return stalenessName(info.param).toStdString(); });

struct IconScene {
    int size;
    bool image;

    // googletest finds this through the argument's type and prints, for example, "20 image" as the
    // parameter instead of its raw bytes.
    friend void PrintTo(const IconScene &s, std::ostream *os) { *os << s.size << (s.image ? " image" : " placeholder"); }
};

class GalleryIcon : public ::testing::TestWithParam<IconScene>
{
};

TEST_P(GalleryIcon, Shows)
{
    const IconScene scene = GetParam();
    auto fetcher = std::make_shared<RecordingIconFetcher>();
    const QUrl url(QStringLiteral("https://icons.test/gallery-100.png"));
    // Registered before a view asks for the URL, so that the load has its answer ready.
    fetcher->answer(url, iconPng(QColor::fromHsv(205, 160, 220), 100));
    IconCache cache(fetcher);
    const QString name = QStringLiteral("icon-%1-%2").arg(scene.size).arg(scene.image ? "image" : "placeholder");
    // The extra 24 pixels are the frame's margins, 8 on each side, and 4 more around the icon: for
    // size 20 the window is 44 wide, the margins leave 28, and the icon sits in the middle.
    shootScene(name, QSize(scene.size + 24, scene.size + 24), [&] {
        auto *view = new AppIconView(cache, scene.size);
        if (scene.image) {
            view->setUrl(url);
            // The image arrives through the event loop, so the view is handed over only after the
            // wait. A placeholder scene sets no URL and needs no wait.
            spinUntil([view] { return view->hasImage(); });
        }
        return framed(view);
    });
}

INSTANTIATE_TEST_SUITE_P(Sizes, GalleryIcon,
                         ::testing::Values(IconScene{20, false}, IconScene{20, true}, IconScene{28, false},
                                           IconScene{28, true}, IconScene{64, false}, IconScene{64, true}),
                         [](const auto &info) {
                             // An underscore here, though the scene name uses a hyphen:
                             // "icon-20-image" is a valid scene name, but a test name may not
                             // contain a hyphen.
                             return std::to_string(info.param.size) + (info.param.image ? "_image" : "_placeholder");
                         });

} // namespace
} // namespace brindlecap::test
