/*
 * Translates both ways between the desk's options and checkable menu items. showView() writes the
 * desk's state into the checks, and a user's click makes changeOptions() read the checks back into
 * a fresh DeskOptions for the changed handler. Starting with the system goes through its own
 * handler. The checks are what a click is built from, so showView() has to run before the first
 * one.
 */
#include "qt/OptionsMenu.h"

#include "desk/WindowTexts.h"

#include <QActionGroup>

namespace {

QString Text(const char* text) { return QString::fromUtf8(text); }

QAction* Checkable(QMenu& menu, const char* text, const QString& name)
{
    QAction* action = menu.addAction(Text(text));
    action->setCheckable(true);
    action->setObjectName(name);
    return action;
}

}  // namespace

OptionsMenu::OptionsMenu(Handlers handlers, QWidget* parent)
    : QMenu(Text(window_text::OptionsMenu), parent), handlers_(std::move(handlers))
{
    setObjectName(QStringLiteral("optionsMenu"));
    // Why typing is not offered is the item's tooltip.
    setToolTipsVisible(true);
    connectAtStart_ = Checkable(*this, window_text::ConnectAtStartItem, QStringLiteral("connectAtStartAction"));
    alwaysOnTop_ = Checkable(*this, window_text::AlwaysOnTopItem, QStringLiteral("alwaysOnTopAction"));

    typeCodeMenu_ = addMenu(Text(window_text::TypeCodeMenu));
    typeCodeMenu_->setObjectName(QStringLiteral("typeCodeMenu"));
    typeCodeMenu_->menuAction()->setObjectName(QStringLiteral("typeCodeAction"));
    // An action group is exclusive by default, so picking one form unchecks the rest, "nothing"
    // included.
    typeForms_ = new QActionGroup(this);
    typeNothing_ = Checkable(*typeCodeMenu_, window_text::TypeNothingItem, QStringLiteral("typeNothingAction"));
    typeForms_->addAction(typeNothing_);
    for (const CodeForm form : AllCodeForms) {
        const std::string_view formName = CodeFormName(form);
        QAction* action = Checkable(*typeCodeMenu_, window_text::TypeFormItem(form),
                                    QStringLiteral("type_%1_Action")
                                        .arg(QString::fromLatin1(formName.data(), static_cast<qsizetype>(formName.size()))));
        action->setData(static_cast<int>(form));
        typeForms_->addAction(action);
    }
    typeCodeMenu_->addSeparator();
    typeEnter_ = Checkable(*typeCodeMenu_, window_text::TypeEnterItem, QStringLiteral("typeEnterAction"));

    logReads_ = Checkable(*this, window_text::LogReadsItem, QStringLiteral("logReadsAction"));
    addSeparator();
    startWithSystem_ = Checkable(*this, window_text::StartWithSystemItem, QStringLiteral("startWithSystemAction"));

    // Runs before the menu appears, so the handler can still refresh the checks through
    // showView().
    connect(this, &QMenu::aboutToShow, this, [this] { handlers_.opening(); });
    // triggered follows a user's choice but not setChecked(), so showView() can set checks without
    // calling the handlers back.
    for (QAction* action : {connectAtStart_, alwaysOnTop_, typeEnter_, logReads_})
        connect(action, &QAction::triggered, this, &OptionsMenu::changeOptions);
    connect(typeForms_, &QActionGroup::triggered, this, &OptionsMenu::changeOptions);
    connect(startWithSystem_, &QAction::triggered, this, [this](bool on) { handlers_.startWithSystem(on); });
}

void OptionsMenu::showView(const DeskView& view)
{
    const DeskOptions& options = view.options;
    connectAtStart_->setChecked(options.connectAtStart);
    alwaysOnTop_->setChecked(options.alwaysOnTop);
    // typeNothing_ is told apart by pointer because it carries no data: its toInt() would give 0,
    // the same as a form whose value is 0.
    for (QAction* action : typeForms_->actions()) {
        const bool chosen = action == typeNothing_
                                ? !options.typeCode
                                : options.typeCode && static_cast<int>(*options.typeCode) == action->data().toInt();
        action->setChecked(chosen);
    }
    typeEnter_->setChecked(options.typeEnter);
    logReads_->setChecked(options.logReads);
    startWithSystem_->setChecked(view.startsWithSystem);
    // A reason not to type disables the submenu and becomes its tooltip. The checks inside stay
    // set, so changing another option still hands on the chosen form.
    typeCodeMenu_->menuAction()->setEnabled(view.whyCannotType.empty());
    typeCodeMenu_->menuAction()->setToolTip(QString::fromStdString(view.whyCannotType));
}

void OptionsMenu::changeOptions()
{
    DeskOptions options;
    options.connectAtStart = connectAtStart_->isChecked();
    options.alwaysOnTop = alwaysOnTop_->isChecked();
    const QAction* form = typeForms_->checkedAction();
    if (form != nullptr && form != typeNothing_)
        options.typeCode = static_cast<CodeForm>(form->data().toInt());
    options.typeEnter = typeEnter_->isChecked();
    options.logReads = logReads_->isChecked();
    handlers_.changed(options);
}
