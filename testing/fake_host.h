#pragma once
// An in-memory DialogHost for driving the dialog logic in tests: controls are a
// map of texts, the log is one string, message boxes, file dialogs and
// questions are recorded and answered from queues the test fills.

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/dialog/dialog_host.h"

class FakeHost : public DialogHost {
public:
    std::map<int, std::string> texts;
    std::map<int, int> maxLengths;
    int checked = 0;
    std::vector<std::string> list;
    int selection = -1;
    std::string log;
    int logLimit = 30000;
    std::vector<std::string> messages;
    std::vector<std::string> questions;
    std::deque<bool> questionAnswers;  // then answerWhenNoneLeft ("いいえ" unless set)
    bool answerWhenNoneLeft = false;
    std::vector<OpenFileRequest> fileRequests;
    std::deque<std::optional<std::string>> fileAnswers;  // nothing left = cancel
    std::vector<std::string> aboutItems;
    int iconSet = 0;
    std::optional<int> endedWith;
    // Long work: spans opened and closed, every progress call, and the
    // answer to the cancel question: yes from question cancelFromQuestion on
    // (counting from 1), never when it is 0.
    struct Progress {
        long long done, total;
        WorkUnit unit;
    };
    std::vector<bool> workStarts;  // cancellable, per span
    int workEnds = 0;
    std::vector<Progress> progressCalls;
    long cancelFromQuestion = 0;
    long cancelQuestions = 0;

    std::string text(int id) const override {
        auto it = texts.find(id);
        return it == texts.end() ? std::string() : it->second;
    }
    void setText(int id, const std::string& t) override { texts[id] = t; }
    void setMaxLength(int id, int limit) override { maxLengths[id] = limit; }

    void checkRadio(int id) override { checked = id; }
    int checkedRadio() const override { return checked; }

    int listCount() const override { return static_cast<int>(list.size()); }
    std::string listText(int i) const override { return list.at(static_cast<size_t>(i)); }
    void listAdd(const std::string& t) override { list.push_back(t); }
    void listDelete(int i) override {
        list.erase(list.begin() + i);
        selection = -1;
    }
    int listSelection() const override { return selection; }
    void listSelect(int i) override { selection = i; }

    void appendToLog(const std::string& t) override { log += t; }
    void setLogLimit(int characters) override { logLimit = characters; }

    void messageBox(const std::string& t) override { messages.push_back(t); }
    bool askYesNo(const std::string& t) override {
        questions.push_back(t);
        if (questionAnswers.empty()) return answerWhenNoneLeft;
        bool answer = questionAnswers.front();
        questionAnswers.pop_front();
        return answer;
    }
    std::optional<std::string> openFileDialog(const OpenFileRequest& request) override {
        fileRequests.push_back(request);
        if (fileAnswers.empty()) return std::nullopt;
        auto answer = fileAnswers.front();
        fileAnswers.pop_front();
        return answer;
    }

    void workStarted(bool cancellable) override { workStarts.push_back(cancellable); }
    void progress(long long done, long long total, WorkUnit unit) override {
        progressCalls.push_back({done, total, unit});
    }
    bool cancelRequested() override { return cancelFromQuestion > 0 && ++cancelQuestions >= cancelFromQuestion; }
    void workEnded() override { ++workEnds; }

    void addAboutMenuItem(const std::string& t) override { aboutItems.push_back(t); }
    void setWindowIcon() override { ++iconSet; }
    void endDialog(int result) override { endedWith = result; }
};
