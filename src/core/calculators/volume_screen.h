#pragma once

#include "core/shell/ui.h"
#include "tables/decimal.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace core::calculators {

enum class Button { sizeDefinitions, exit };

// What the round and the rectangular calculator share: the measurement boxes, the three results,
// the two buttons, the hints and the one-time hook for the menu. A measurement box is addressed by
// its index, which the two screens name with their own enums.
class VolumeScreen {
public:
  virtual ~VolumeScreen() = default;
  VolumeScreen(const VolumeScreen &) = delete;
  VolumeScreen &operator=(const VolumeScreen &) = delete;

  int fieldCount() const { return static_cast<int>(values_.size()); }
  const tables::Decimal &value(int field) const { return values_.at(field); }
  // The box's value as the box shows it.
  std::string text(int field) const { return value(field).toString(2); }
  const char *hint(int field) const { return hints_.at(field); }
  static const char *hint(Button button);

  // A measurement is up to 4 digits and 2 decimals and never negative; anything else is refused
  // and the value stays as it was. A blank entry is 0.
  bool set(int field, const tables::Decimal &value);
  bool setText(int field, std::string_view text);

  void enter(int field);
  void enter(Button button);
  // Leaving a measurement box recomputes the results from the values as they then stand.
  virtual void leave(int field) = 0;
  void press(Button button);
  bool closed() const { return closed_; }

  std::int64_t volume() const { return volume_; }
  const tables::Decimal &container() const { return container_; }
  const std::string &contClass() const { return contClass_; }
  std::string volumeText() const { return std::to_string(volume_); }
  std::string containerText() const { return container_.toString(2); }

  // Run once, the first time the screen takes the focus: the menu installs itself again there so
  // that it works over the modal screen.
  std::function<void()> onFirstFocus;

protected:
  // `menuField` is the box whose first focus runs onFirstFocus, or -1 for any control of the screen.
  VolumeScreen(Ui &ui, std::vector<const char *> hints, int menuField);
  void show(std::int64_t cubicInches);

private:
  void firstFocus();

  Ui &ui_;
  std::vector<const char *> hints_;
  std::vector<tables::Decimal> values_;
  int menuField_;
  bool menuInstalled_ = false;
  bool closed_ = false;
  std::int64_t volume_ = 0;
  tables::Decimal container_;
  std::string contClass_;
};

} // namespace core::calculators
