#pragma once

#include "platform/ui/datebox.h"
#include "platform/ui/valueedit.h"

#include <QValidator>

#include <optional>

namespace velorin::ui {

// The exact decimal text ("1234.50", "-0.50") of an amount as a clerk writes it: 1.234,50 in the
// Brazilian way; without a comma, a last dot followed by one or two digits is the decimal point
// (3456.78) and dots followed by three digits are thousands (3.456). nullopt for what is not an
// amount or reads two ways (12,345; 3456.789; 1.2345).
std::optional<QString> amountText(const QString& text);

// A box for an amount as clerks write it in Brazil, right-aligned: 1.234,50. The thousands dots
// come by themselves, the keypad's decimal key types the comma, at most two decimals and as many
// digits before the comma as the column holds; a dot typed without a comma is read as
// amountText reads it. What can only be a mistake (letters, a second comma, a third decimal) is
// refused; what reads two ways is refused when the box is left, with a notice. Its value is the
// exact decimal text with two decimals ("1234.50"), never a double.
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
  QString m_shown;         // the text before the change being validated
  bool m_ownDots = false;  // the dots of that text are the user's own, not the box's thousands
  QString m_pendingText;   // the last text the validator passed, and whose dots it holds
  bool m_pendingOwnDots = false;
  QValidator::State m_pendingState = QValidator::Acceptable;  // and how it stood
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
