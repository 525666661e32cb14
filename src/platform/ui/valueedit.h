#pragma once

#include <QLineEdit>
#include <QString>
#include <QVariant>

#include <optional>

class QFocusEvent;
class QKeyEvent;

namespace velorin::ui {

// A line edit whose text stands for one value (a day, an amount). Its validator refuses what can
// never become a value; a text that is not one (half a date, an amount that reads two ways) is
// put back, when the user leaves the box, to the value the box held before that entry began,
// with a notice of what the box takes. An empty box is a value too:
// none (NULL). Tab leaves the box as from any line edit.
class ValueEdit : public QLineEdit {
  Q_OBJECT
 public:
  // The last whole value typed, picked or set; a null QVariant while the box is empty.
  QVariant value() const { return m_value; }
  // Shows a value in the box's format; a null or invalid QVariant empties the box.
  void setValue(const QVariant& value);
  // Whether the text as it stands is a whole value (or empty).
  bool isComplete() const { return parse(text()).has_value(); }

 Q_SIGNALS:
  void editStarted();                       // the user changed the text, whole or not
  void valueEdited(const QVariant& value);  // the user's change made a whole value (or emptied the box)

 protected:
  ValueEdit(QString refusal, QWidget* parent);

  // The value a text stands for: nullopt while it is none yet, a null QVariant for an empty text.
  virtual std::optional<QVariant> parse(const QString& text) const = 0;
  virtual QString format(const QVariant& value) const = 0;
  // A value the user chose by other means than typing (a calendar).
  void pick(const QVariant& value);
  // Tells the user what the box takes, once, after the event that was refused.
  void tellRefusal();

  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void typed();
  // Shows the value in its format again, or puts back the last one over half a value; `tell`
  // shows the notice then.
  void finish(bool tell);

  QString m_refusal;
  QVariant m_value;
  QVariant m_valueBefore;  // the value when the entry in progress began
  bool m_entering = false;
  bool m_refusalPending = false;
};

}  // namespace velorin::ui
