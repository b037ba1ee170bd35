Greeting = {}
function Greeting.Text() return "scripts version 1" end
