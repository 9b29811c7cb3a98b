#include "gui/ListingService.h"

#include <QPointer>

namespace qv {

TListingService::TListingService(QObject* parent) : QObject(parent), FZips(std::make_shared<TZipCatalogCache>()) {
    // Two at a time: the tree and the list of the same folder.
    FPool.setMaxThreadCount(2);
}

TListingService::~TListingService() { FPool.waitForDone(); }

void TListingService::List(const TBackupPlace& place, QObject* receiver, TDone done) {
    QPointer<QObject> target(receiver);
    std::shared_ptr<TZipCatalogCache> zips = FZips;
    FPool.start([this, place, zips, target, done = std::move(done)]() mutable {
        TBackupListing listing = ListBackupPlace(place, *zips);
        // Back through this object, which outlives every running listing; the receiver is looked at
        // only on the window thread.
        QMetaObject::invokeMethod(
            this,
            [target, done = std::move(done), listing = std::move(listing)]() mutable {
                if (target) done(std::move(listing));
            },
            Qt::QueuedConnection);
    });
}

}  // namespace qv
