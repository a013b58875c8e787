#include "Controls.h"

#include "CodePage.h"
#include "Exceptions.h"
#include "VclPrivate.h"

TControl::TControl(TComponent* owner, std::unique_ptr<TControlHandle> handle)
    : TComponent(owner), handle_(std::move(handle)) {}

TControl::~TControl() = default;

int TControl::Left() const { return handle_->widget->x(); }
int TControl::Top() const { return handle_->widget->y(); }
int TControl::Width() const { return handle_->widget->width(); }
int TControl::Height() const { return handle_->widget->height(); }
bool TControl::Visible() const { return handle_->widget->isVisible(); }

void TControl::SetBounds(int left, int top, int width, int height) {
    handle_->widget->setGeometry(left, top, width, height);
}

void TControl::SetLayoutProperty(const LayoutProperty& property, const THandlerLookup&) {
    const std::string& name = property.name;
    // What a screen reader announces, for controls whose caption does not say it.
    if (name == "AccessibleName") {
        handle_->widget->setAccessibleName(QString::fromUtf8(StringValue(property)));
        return;
    }
    if (name == "AccessibleDescription") {
        handle_->widget->setAccessibleDescription(QString::fromUtf8(StringValue(property)));
        return;
    }
    if (name != "Left" && name != "Top" && name != "Width" && name != "Height" &&
        name != "TabOrder")
        UnknownProperty(property);
    const auto value = static_cast<int>(IntegerValue(property));
    QRect& designed = handle_->designed;
    if (name == "Left")
        designed.moveLeft(value);
    else if (name == "Top")
        designed.moveTop(value);
    else if (name == "Width")
        designed.setWidth(value);
    else if (name == "Height")
        designed.setHeight(value);
    else
        TabOrder = value;
}

void TControl::UnknownProperty(const LayoutProperty& property) const {
    throw Exception(Utf8ToUnicode(Name + " has no property " + property.name));
}

void TControl::BadValue(const LayoutProperty& property, const char* expected) const {
    throw Exception(Utf8ToUnicode(Name + "." + property.name + " takes " + expected));
}

std::int64_t TControl::IntegerValue(const LayoutProperty& property) const {
    if (property.value.kind != LayoutValue::Kind::Integer)
        BadValue(property, "an integer");
    return property.value.integer;
}

const std::string& TControl::StringValue(const LayoutProperty& property) const {
    if (property.value.kind != LayoutValue::Kind::String)
        BadValue(property, "a string");
    return property.value.text;
}

bool TControl::BooleanValue(const LayoutProperty& property) const {
    if (property.value.kind == LayoutValue::Kind::Identifier) {
        if (property.value.text == "True")
            return true;
        if (property.value.text == "False")
            return false;
    }
    BadValue(property, "True or False");
}

const std::string& TControl::IdentifierValue(const LayoutProperty& property) const {
    if (property.value.kind != LayoutValue::Kind::Identifier)
        BadValue(property, "a name");
    return property.value.text;
}
