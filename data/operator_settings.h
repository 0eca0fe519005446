#pragma once

#include <array>
#include <cstddef>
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

/// The fields as plain values: the live settings of the bot without a window, which start-up
/// fills from the settings file. They start with the window's values at start-up.
class PlainSettings final : public SettingsFields {
public:
    PlainSettings();

    std::string channel() const override { return m_channel; }
    std::string interval() const override { return m_interval; }
    std::string ownerNick() const override { return m_ownerNick; }
    std::string skipPenalty() const override { return m_skipPenalty; }
    std::string port() const override { return m_port; }
    std::string wordsUntilStop() const override { return m_wordsUntilStop; }
    bool powerPoints() const override { return m_powerPoints; }
    Pieces pieces() const override { return m_pieces; }
    bool wordInTopic() const override { return m_wordInTopic; }
    bool adminsOnly(AdminFlag flag) const override {
        return m_adminsOnly[static_cast<std::size_t>(flag)];
    }

    void setChannel(const std::string& value) override { m_channel = value; }
    void setInterval(const std::string& value) override { m_interval = value; }
    void setOwnerNick(const std::string& value) override { m_ownerNick = value; }
    void setSkipPenalty(const std::string& value) override { m_skipPenalty = value; }
    void setPort(const std::string& value) override { m_port = value; }
    void setWordsUntilStop(const std::string& value) override { m_wordsUntilStop = value; }
    void setPowerPoints(bool value) override { m_powerPoints = value; }
    void setPieces(Pieces value) override { m_pieces = value; }
    void setWordInTopic(bool value) override { m_wordInTopic = value; }
    void setAdminsOnly(AdminFlag flag, bool value) override {
        m_adminsOnly[static_cast<std::size_t>(flag)] = value;
    }

private:
    std::string m_channel;
    std::string m_interval;
    std::string m_ownerNick;
    std::string m_skipPenalty;
    std::string m_port;
    std::string m_wordsUntilStop;
    bool m_powerPoints = false;
    Pieces m_pieces = Pieces::Neither;
    bool m_wordInTopic = false;
    std::array<bool, 4> m_adminsOnly{};  // by AdminFlag
};
