#pragma once
// Lists backup places on pool threads, so that a slow drive or a large archive never holds up the
// window. Results come back on the window thread.
#include <QObject>
#include <QThreadPool>

#include <functional>
#include <memory>

#include "gui/BackupListing.h"
#include "gui/ZipCatalog.h"

namespace qv {

class TListingService final : public QObject {
    Q_OBJECT
public:
    explicit TListingService(QObject* parent = nullptr);
    // Waits for the listings that are running; their results are dropped.
    ~TListingService() override;

    using TDone = std::function<void(TBackupListing)>;
    // Lists `place` off the window thread; `done` then runs on the window thread, unless `receiver`
    // is gone by then. Call on the window thread.
    void List(const TBackupPlace& place, QObject* receiver, TDone done);

private:
    QThreadPool FPool;
    std::shared_ptr<TZipCatalogCache> FZips;
};

}  // namespace qv
