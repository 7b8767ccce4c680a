#pragma once

#include <memory>
#include <string>

#include "library/screens/documents_controller.h"
#include "platform/navigation_controller.h"

namespace lorvane {

class Database;
class PlayerPresenter;

// The Streams screen: a stack whose root is the documents browser in streams mode on the
// streams folder. A chosen stream plays with the folder's other streams of its kind, the list
// repeating and in order.
class StreamManagerController : public NavigationController, public DocumentsControllerDelegate {
    Q_OBJECT

  public:
    StreamManagerController(std::string streamsFolder, std::shared_ptr<Database> database,
                            PlayerPresenter* presenter, QWidget* parent = nullptr);

    DocumentsController* documentsController() const { return documentsController_; }

    bool documentsControllerOpenMediaFile(DocumentsController& controller,
                                          const std::shared_ptr<MediaFile>& mediaFile) override;
    void revealMenuTappedInDocumentController(DocumentsController& controller) override;

  signals:
    void revealMenuRequested();

  private:
    DocumentsController* documentsController_;
    PlayerPresenter* const presenter_;
};

}  // namespace lorvane
