#pragma once

#include <cstdint>
#include <string>

/// Which word pieces the guess rule accepts; the operator may have chosen neither.
enum class Pieces { Neither, Allowed, Forbidden };

/// The commands whose use an operator can restrict to the admin list.
enum class AdminFlag { Start, Stop, Stat, Sled };

/// The live values of the operator's setting fields. Every call reads the field as it is
/// now; nothing may cache a value, so an edit takes effect at its next use.
class OperatorSettings {
public:
    virtual ~OperatorSettings() = default;

    virtual std::string channel() const = 0;
    virtual std::string interval() const = 0;
    virtual std::string ownerNick() const = 0;
    virtual std::string skipPenalty() const = 0;
    virtual std::string port() const = 0;
    virtual std::string wordsUntilStop() const = 0;
    /// RadioButton1 "2^длина слова -3" chosen.
    virtual bool powerPoints() const = 0;
    virtual Pieces pieces() const = 0;
    virtual bool wordInTopic() const = 0;
    virtual bool adminsOnly(AdminFlag flag) const = 0;

    // Integer fields, converted at the moment of use.
    std::int32_t intervalValue() const;
    std::int32_t skipPenaltyValue() const;
    std::int32_t portValue() const;
    std::int32_t wordsUntilStopValue() const;
};

/// The same fields, writable: what the settings file is applied to.
class SettingsFields : public OperatorSettings {
public:
    virtual void setChannel(const std::string& value) = 0;
    virtual void setInterval(const std::string& value) = 0;
    virtual void setOwnerNick(const std::string& value) = 0;
    virtual void setSkipPenalty(const std::string& value) = 0;
    virtual void setPort(const std::string& value) = 0;
    virtual void setWordsUntilStop(const std::string& value) = 0;
    /// true chooses RadioButton1, false RadioButton2.
    virtual void setPowerPoints(bool value) = 0;
    /// Allowed chooses RadioButton4, Forbidden RadioButton3.
    virtual void setPieces(Pieces value) = 0;
    virtual void setWordInTopic(bool value) = 0;
    virtual void setAdminsOnly(AdminFlag flag, bool value) = 0;
};

/// Plain fields with the window's values at start, before any settings file is applied: the
/// live settings of the bot without a window, which start-up fills from the settings file, and
/// of the game's tests.
class PlainSettings : public SettingsFields {
public:
    std::string channelText = "\xF1\xEB\xEE\xE2\xE0";  // "слова"
    std::string intervalText = "50";
    std::string ownerNickText;
    std::string skipPenaltyText = "-10";
    std::string portText = "1000";
    std::string wordsUntilStopText;
    bool power = true;
    Pieces pieceChoice = Pieces::Neither;
    bool topic = false;
    bool startAdmins = false;
    bool stopAdmins = false;
    bool statAdmins = false;
    bool sledAdmins = false;

    std::string channel() const override { return channelText; }
    std::string interval() const override { return intervalText; }
    std::string ownerNick() const override { return ownerNickText; }
    std::string skipPenalty() const override { return skipPenaltyText; }
    std::string port() const override { return portText; }
    std::string wordsUntilStop() const override { return wordsUntilStopText; }
    bool powerPoints() const override { return power; }
    Pieces pieces() const override { return pieceChoice; }
    bool wordInTopic() const override { return topic; }
    bool adminsOnly(AdminFlag flag) const override;

    void setChannel(const std::string& value) override { channelText = value; }
    void setInterval(const std::string& value) override { intervalText = value; }
    void setOwnerNick(const std::string& value) override { ownerNickText = value; }
    void setSkipPenalty(const std::string& value) override { skipPenaltyText = value; }
    void setPort(const std::string& value) override { portText = value; }
    void setWordsUntilStop(const std::string& value) override { wordsUntilStopText = value; }
    void setPowerPoints(bool value) override { power = value; }
    void setPieces(Pieces value) override { pieceChoice = value; }
    void setWordInTopic(bool value) override { topic = value; }
    void setAdminsOnly(AdminFlag flag, bool value) override;

private:
    bool& flagRef(AdminFlag flag);
};
