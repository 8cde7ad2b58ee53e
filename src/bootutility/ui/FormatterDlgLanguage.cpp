// The main window's Language menu: one item per language the program speaks and the system has,
// the current one checked; choosing one stores it and re-texts the window.
#include <QAction>
#include <QMenu>

#include "bootutility/ui/FormatterDlg.h"
#include "bootutility/ui/LanguageSelection.h"
#include "bootutility/ui/MenuTemplate.h"
#include "bootutility/ui/Preferences.h"
#include "bootutility/ui/UiText.h"
#include "toollib/LangString.h"

namespace bootutility::ui {

namespace {

constexpr int kMenuId = 130;
constexpr int kLanguageMenuString = 18;
constexpr int kHelpMenuString = 70;
constexpr int kAboutString = 23;

// Each item carries its command number as its data; findItem and the triggered handler identify
// items by this number, not by their text.
QAction* addItem(QMenu* menu, const std::string& text, int command) {
    QAction* action = menu->addAction(QString::fromStdString(text));
    action->setData(command);
    return action;
}

// Searches one level deep, in each top-level drop-down, and returns null when no item carries the
// command.
QAction* findItem(QMenuBar* bar, int command) {
    for (QAction* top : bar->actions()) {
        if (!top->menu()) continue;
        for (QAction* item : top->menu()->actions()) {
            if (item->data().toInt() == command) return item;
        }
    }
    return nullptr;
}

}  // namespace

// Returns false, with no bar made, when the template is missing or empty. The first drop-down is
// taken as the Language menu: its template items are replaced by one checkable item per language,
// numbered upwards from kFirstLanguageCommand, so three languages get 1236, 1237 and 1238.
bool CFormatterDlg::BuildLanguageMenu() {
    const auto menu = LoadMenuTemplate(kMenuId);
    if (!menu || menu->empty()) return false;
    menuBar_ = new QMenuBar(this);
    for (const MenuPopupTemplate& popup : *menu) {
        QMenu* dropDown = menuBar_->addMenu(QString::fromStdString(popup.text));
        for (const MenuItemTemplate& item : popup.items) addItem(dropDown, item.text, item.id);
    }
    QMenu* languages = menuBar_->actions().first()->menu();
    languages->clear();  // the placeholder goes
    languageMap_.clear();
    int command = kFirstLanguageCommand;
    for (uint16_t language : LanguageLists().MenuLanguages()) {
        addItem(languages, LanguageName(language), command)->setCheckable(true);
        languageMap_[command++] = language;
    }
    RetextMenu();
    // Only the first item whose language is current gets checked; when none matches, nothing is
    // checked and currentLanguageItem_ keeps its old value.
    for (const auto& [item, language] : languageMap_) {
        if (language == toollib::GetCurrentLanguage()) {
            findItem(menuBar_, item)->setChecked(true);
            currentLanguageItem_ = item;
            break;
        }
    }
    // Every item of every drop-down goes through OnCommand, which gets the item's stored number.
    connect(menuBar_, &QMenuBar::triggered, this,
            [this](QAction* action) { OnCommand(action->data().toInt()); });
    return true;
}

// Menus are retexted by position. The Help menu's first item gets kAboutCommand as its data,
// whatever number its template gave it.
void CFormatterDlg::RetextMenu() {
    if (!menuBar_) return;
    const QList<QAction*> top = menuBar_->actions();
    if (top.size() > 0) top[0]->setText(QString::fromStdString(LoadText(kLanguageMenuString)));
    if (top.size() > 1) {
        top[1]->setText(QString::fromStdString(LoadText(kHelpMenuString)));
        QMenu* help = top[1]->menu();
        if (help && !help->actions().isEmpty()) {
            QAction* about = help->actions().first();
            about->setData(kAboutCommand);
            about->setText(QString::fromStdString(LoadText(kAboutString)));
        }
    }
}

void CFormatterDlg::SelectLanguage(int command) {
    const auto it = languageMap_.find(command);
    if (it == languageMap_.end()) return;
    // The language is set before the menu and window are retexted, so LoadText reads the new
    // language.
    toollib::SetCurrentLanguage(it->second);
    // Unchecks the previous item first, so that only one item is left checked.
    if (QAction* previous = findItem(menuBar_, currentLanguageItem_)) previous->setChecked(false);
    if (QAction* chosen = findItem(menuBar_, command)) chosen->setChecked(true);
    currentLanguageItem_ = command;
    WriteLanguagePreference(it->second);
    RetextMenu();
    menuBar_->update();
    ReapplyTexts();
    UpdateTitle();
}

}  // namespace bootutility::ui
