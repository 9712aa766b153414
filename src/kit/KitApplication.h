#pragma once

#include <QApplication>

#include <memory>

class ModifierKeyProvider;

// The widget application the program and the kit's tests run: it knows the input event being
// handled (for the modifier-key questions of every layer), translates a widget or menu when its
// .ui file sets "localizeName", and registers the kit's value transformers.
class KitApplication : public QApplication
{
    Q_OBJECT
public:
    KitApplication(int& argc, char** argv);
    ~KitApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;

private:
    std::shared_ptr<ModifierKeyProvider> m_previousProvider;
};

// Registers the transformers that need the widget layer ("CGImageRefToNSImageTransformer").
void registerKitValueTransformers();
