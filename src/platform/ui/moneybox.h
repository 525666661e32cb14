#pragma once

#include "platform/ui/datebox.h"
#include "platform/ui/valueedit.h"

namespace velorin::ui {

// A box for an amount as clerks write it in Brazil, right-aligned: 1.234,50. The thousands dots
// come by themselves, the keypad's decimal key types the comma, at most two decimals and as many
// digits before the comma as the column holds; anything else (letters, a second comma, a pasted
// 1234.56) is refused. Its value is the exact decimal text with two decimals ("1234.50"), never
// a double.
class MoneyBox : public ValueEdit {
  Q_OBJECT
 public:
  explicit MoneyBox(QWidget* parent = nullptr);

  QString decimalText() const { return value().toString(); }  // empty when the box is empty
  // Digits allowed before the comma; 0: no limit.
  void setIntegerDigits(int digits) { m_integerDigits = digits; }
  int integerDigits() const { return m_integerDigits; }

 protected:
  std::optional<QVariant> parse(const QString& text) const override;
  QString format(const QVariant& value) const override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  class Validator;
  int m_integerDigits = 0;
  QString m_shown;  // the text before the change being validated
};

// A money box bound to a numeric field: the digits the column holds before the comma come from
// its declared precision and scale (13 for numeric(15,2)); what is typed is stored as an exact
// numeric parameter.
class MoneyBinding : public ValueBinding {
  Q_OBJECT
 public:
  MoneyBinding(DataSource& source, MoneyBox* box, const QString& field) : ValueBinding(source, box, field) {}
  MoneyBox* box() const { return static_cast<MoneyBox*>(edit()); }
  void load() override;
};

}  // namespace velorin::ui
