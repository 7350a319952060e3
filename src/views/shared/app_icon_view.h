#pragma once

#include <QCoro/QCoroTask>
#include <QImage>
#include <QUrl>
#include <QWidget>

#include <optional>

class QPainter;

namespace brindlecap {

class IconCache;

// One app icon as a rounded square: the store's artwork once it has loaded,
// a dashed app symbol until then and when there is none.
class AppIconView : public QWidget
{
    Q_OBJECT

public:
    AppIconView(IconCache &cache, qreal size, QWidget *parent = nullptr);

    // Shows the placeholder, then the image of the URL once loaded. A later
    // call wins over a load still running.
    void setUrl(std::optional<QUrl> url);
    std::optional<QUrl> url() const { return m_url; }
    bool hasImage() const { return m_image.has_value(); }
    qreal iconSize() const { return m_size; }

    // The icon in `square`, shared with the table's delegate: the image
    // scaled to fit, or the placeholder when `image` is null.
    static void paint(QPainter &painter, const QRectF &square, const QImage *image, const QPalette &palette);
    // Where paint() draws the placeholder symbol in `square`.
    static QRectF placeholderRect(const QRectF &square);
    QRectF placeholderRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<void> loadImage(quint64 generation, QUrl url);

    IconCache *m_cache;
    qreal m_size;
    std::optional<QUrl> m_url;
    std::optional<QImage> m_image;
    // Raised by every setUrl, so that a load that ends late is dropped.
    quint64 m_generation = 0;
};

} // namespace brindlecap
