#pragma once

#include "platform/ui/binding.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

class QButtonGroup;
class QRadioButton;

namespace velorin::ui {

// One button of a choice: its caption and the code it stands for ("S", "1").
struct Choice {
  QString caption{};
  QString code{};
};

// Radio buttons side by side or in a column, one code each. A code that no button has checks
// none of them. The arrow keys move to the next or previous button, round the group, and check
// it, as a Windows radio group does (Down and Right go on, Up and Left go back).
class RadioGroup : public QWidget {
  Q_OBJECT
 public:
  explicit RadioGroup(std::vector<Choice> choices, Qt::Orientation orientation = Qt::Vertical,
                      QWidget* parent = nullptr);

  QString code() const;  // empty while none is checked
  void setCode(const QString& code);
  const QList<QRadioButton*>& buttons() const { return m_buttons; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 Q_SIGNALS:
  void codePicked(const QString& code);  // the user checked a button (mouse, Space or arrows)

 private:
  std::vector<Choice> m_choices;
  QList<QRadioButton*> m_buttons;
  QButtonGroup* m_group;
};

// A radio group bound to a text field: checking a button stores its code.
class RadioBinding : public FieldBinding {
  Q_OBJECT
 public:
  RadioBinding(DataSource& source, RadioGroup* group, const QString& field);
  RadioGroup* group() const { return static_cast<RadioGroup*>(widget()); }
  void load() override;
};

}  // namespace velorin::ui
