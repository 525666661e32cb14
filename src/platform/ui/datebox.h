#pragma once

#include "platform/ui/binding.h"
#include "platform/ui/valueedit.h"

#include <QDate>

class QAction;
class QCalendarWidget;

namespace velorin::ui {

// A box for a day, dd/MM/yyyy, that may be empty. The slashes come by themselves, so that
// 31121985 and 31/12/1985 both fill 31/12/1985; a day that does not exist (31/02, 29/02 of a
// common year) cannot be typed, and pasted it is refused with the notice of what the box takes;
// half a date is put back when the box is left. The calendar
// button beside the text picks a day with the mouse.
class DateBox : public ValueEdit {
  Q_OBJECT
 public:
  explicit DateBox(QWidget* parent = nullptr);

  QDate date() const { return value().toDate(); }  // null when empty
  void setDate(const QDate& date) { setValue(date); }
  QAction* calendarAction() const { return m_calendarAction; }
  // The calendar popup while it is shown (or was last), null before the first.
  QCalendarWidget* calendar() const { return m_calendar; }

 protected:
  std::optional<QVariant> parse(const QString& text) const override;
  QString format(const QVariant& value) const override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void showCalendar();

  QAction* m_calendarAction;
  QCalendarWidget* m_calendar = nullptr;
  bool m_typingKey = false;  // one key typed is being taken
};

// Binds a value box (a DateBox, a MoneyBox) to a field. The first keystroke starts editing the
// row; a whole value is stored as it is typed, an empty box stores NULL, half a value stores
// nothing. While the dataset is closed the box takes no input.
class ValueBinding : public FieldBinding {
  Q_OBJECT
 public:
  ValueBinding(DataSource& source, ValueEdit* edit, const QString& field);

  ValueEdit* edit() const;
  void load() override;
};

// A date box bound to a date or timestamp field. A timestamp is shown as its day; a day typed
// into it is stored at 00:00 (the server turns the date into the timestamp).
class DateBinding : public ValueBinding {
  Q_OBJECT
 public:
  DateBinding(DataSource& source, DateBox* box, const QString& field) : ValueBinding(source, box, field) {}
  DateBox* box() const { return static_cast<DateBox*>(edit()); }
};

}  // namespace velorin::ui
